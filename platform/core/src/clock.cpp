#include "platform/core/clock.h"

#include <exception>
#include <string>

#include "platform/core/allocations.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace bd {

void Clock::beginFrame(float unscaledSeconds) {
  ++frame_;
  unscaledDelta_ = unscaledSeconds;
  deltaTime_ = unscaledSeconds * timeScale_;
  time_ += deltaTime_;
}

void Sequence::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    logLine(std::string("error in a timed sequence: ") + e.what());
  } catch (...) {
    logLine("error in a timed sequence");
  }
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Sequence::~Sequence() {
  if (h_) h_.destroy();
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.kind = Sequence::WaitKind::Seconds;
  p.resumeAt = p.clock->time() + static_cast<double>(seconds);
  p.suspendedFrame = p.clock->frameCount();
}

void WaitFrame::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.kind = Sequence::WaitKind::Frame;
  p.suspendedFrame = p.clock->frameCount();
}

void WaitUntil::await_suspend(Sequence::Handle h) {
  auto& p = h.promise();
  p.kind = Sequence::WaitKind::Until;
  p.predicate = std::move(predicate);
  p.suspendedFrame = p.clock->frameCount();
}

namespace {
// Sequences start and end all through a level (a crash, the finish, the win screen), so their frames
// are blocks kept from the start. A larger frame, or one past the kept blocks, is the heap's.
[[maybe_unused]] constexpr std::size_t kFrameBlock = 1024;  // unused under the sanitizer, where each frame is the heap's
constexpr std::size_t kFramesKept = 32;

// Never destroyed, so that a frame ending as the process exits still finds the list.
std::vector<void*>& spareFrames() {
  static std::vector<void*>* spares = [] {
    auto* made = new std::vector<void*>();
    made->reserve(kFramesKept);
#if !defined(BD_ADDRESS_SANITIZER)
    for (std::size_t i = 0; i < kFramesKept; ++i) made->push_back(::operator new(kFrameBlock));
#endif
    return made;
  }();
  return *spares;
}
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
#if defined(BD_ADDRESS_SANITIZER)
  return ::operator new(size);  // each frame its own, so that the sanitizer sees a frame used after its end
#else
  std::vector<void*>& spares = spareFrames();
  if (size > kFrameBlock) return ::operator new(size);
  if (spares.empty()) return ::operator new(kFrameBlock);
  void* block = spares.back();
  spares.pop_back();
  return block;
#endif
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
#if !defined(BD_ADDRESS_SANITIZER)
  std::vector<void*>& spares = spareFrames();
  if (size <= kFrameBlock && spares.size() < spares.capacity()) {
    spares.push_back(frame);
    return;
  }
#endif
  (void)size;
  ::operator delete(frame);
}

SequenceRunner::SequenceRunner(const Clock& clock) : clock_(&clock) {
  spareFrames();       // the blocks are made with the engine, not in the frame of a first sequence
  entries_.reserve(16);  // the sequences alive at once in a level, without growing
}

SequenceRunner::~SequenceRunner() { clear(); }

void SequenceRunner::clear() {
  for (Entry& e : entries_)
    if (e.handle) e.handle.destroy();
  entries_.clear();
}

size_t SequenceRunner::running() const {
  size_t n = 0;
  for (const Entry& e : entries_)
    if (e.handle && !e.cancelled) ++n;
  return n;
}

void SequenceRunner::start(Behaviour& owner, Sequence sequence) {
  if (!sequence.valid()) return;
  if (!owner.gameObject().activeInHierarchy()) {
    // It would end at once anyway; say so, since the caller surely meant it to run.
    logLine("cannot start a timed sequence of " + owner.typeName() + " on '" + owner.gameObject().name() +
            "': the object is inactive");
    return;
  }
  Sequence::Handle h = sequence.release();
  h.promise().clock = clock_;  // its waits count in this runner's time
  entries_.push_back(Entry{h, &owner, owner.handle()});
  runUntilSuspended(entries_.size() - 1);
}

void SequenceRunner::runUntilSuspended(size_t index) {
  entries_[index].running = true;
  Sequence::Handle h = entries_[index].handle;
  h.promise().kind = Sequence::WaitKind::None;
  ++depth_;
  h.resume();  // may start or stop other sequences, so entries_ can change under us
  --depth_;
  Entry& e = entries_[index];
  e.running = false;
  if (e.cancelled || h.done()) {
    h.destroy();
    e.handle = {};
  }
}

bool SequenceRunner::conditionMet(size_t index) {
  Sequence::Handle h = entries_[index].handle;
  auto& p = h.promise();
  if (!p.predicate) return true;
  // Marked running so that a condition stopping its own owner's sequences does not free itself.
  entries_[index].running = true;
  bool met = false, failed = false;
  try {
    met = p.predicate();  // may start sequences, so entries_ can move under us
  } catch (const std::exception& ex) {
    logLine(std::string("error in the condition of a timed sequence: ") + ex.what());
    failed = true;
  } catch (...) {
    logLine("error in the condition of a timed sequence");
    failed = true;
  }
  Entry& e = entries_[index];
  e.running = false;
  // A condition that fails ends its sequence, as a failure in its body does.
  if (failed || e.cancelled) {
    h.destroy();
    e.handle = {};
    return false;
  }
  return met;
}

void SequenceRunner::stopAll(const Behaviour& owner) {
  for (Entry& e : entries_) {
    if (e.owner != &owner || !e.handle) continue;
    if (e.running) {
      e.cancelled = true;  // it is on the stack; it goes when it next suspends
    } else {
      e.handle.destroy();
      e.handle = {};
    }
  }
}

void SequenceRunner::resumeDue() {
  const int64_t frame = clock_->frameCount();
  const double now = clock_->time();
  const size_t count = entries_.size();  // sequences started during this step wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    if (!e.handle || e.cancelled) continue;
    auto& p = e.handle.promise();
    if (!handles::alive(e.ownerHandle) || (p.alsoOwner.generation != 0 && !handles::alive(p.alsoOwner))) {
      e.handle.destroy();
      e.handle = {};
      continue;
    }
    if (p.suspendedFrame >= frame) continue;
    bool due = false;
    switch (p.kind) {
      case Sequence::WaitKind::None:
      case Sequence::WaitKind::Frame: due = true; break;
      case Sequence::WaitKind::Seconds: due = now + 1e-7 >= p.resumeAt; break;
      case Sequence::WaitKind::Until: due = conditionMet(i); break;
    }
    if (due) runUntilSuspended(i);
  }
  if (depth_ == 0) {
    size_t out = 0;
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].handle) entries_[out++] = entries_[i];
    entries_.resize(out);
  }
}

}  // namespace bd
