#pragma once
// Frame clock and timed sequences. A sequence is a coroutine returning Sequence that uses
//   co_await wait(seconds);   co_await nextFrame();   co_await until([&] { return ...; });
// It runs up to its first wait when started and resumes in step 5 of a later frame, never in the
// frame in which it suspended (so a 0 s wait resumes on the next frame). Waits are in game time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/handle.h"

namespace bd {

class Behaviour;

class Clock {
 public:
  float deltaTime() const { return deltaTime_; }             // scaled seconds of this frame
  float unscaledDeltaTime() const { return unscaledDelta_; }
  double time() const { return time_; }                      // scaled seconds since start
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  int64_t frameCount() const { return frame_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Starts a frame of the given real length.
  void beginFrame(float unscaledSeconds);

 private:
  float deltaTime_ = 0;
  float unscaledDelta_ = 0;
  double time_ = 0;
  float timeScale_ = 1;
  int64_t frame_ = 0;
  int targetFrameRate_ = 60;
};

class Sequence {
 public:
  enum class WaitKind { None, Seconds, Frame, Until };
  struct promise_type {
    WaitKind kind = WaitKind::None;
    double resumeAt = 0;        // game time for Seconds
    int64_t suspendedFrame = 0;
    std::function<bool()> predicate;
    const Clock* clock = nullptr;  // the clock of the runner that started it
    Handle alsoOwner{};            // a second object it ends with (see endsWith)
    Sequence get_return_object() { return Sequence(co::coroutine_handle<promise_type>::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // A sequence's frame comes from blocks kept for reuse, so starting one allocates nothing.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = co::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept;
  Sequence(const Sequence&) = delete;
  ~Sequence();
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  Handle h_{};
};

// Awaitables.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return false; }
  void await_suspend(Sequence::Handle h);
  void await_resume() const noexcept {}
};
// Ties the sequence to one more object than its owner: it ends silently once either is gone.
//   co_await endsWith(*this);   // in a sequence that another behaviour runs
struct EndsWith {
  Handle object;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Sequence::Handle h) const noexcept {
    h.promise().alsoOwner = object;
    return false;  // goes straight on
  }
  void await_resume() const noexcept {}
};
inline EndsWith endsWith(const Object& object) { return EndsWith{object.handle()}; }
inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }
inline WaitFrame nextFrame() { return WaitFrame{}; }
inline WaitUntil until(std::function<bool()> predicate) { return WaitUntil{std::move(predicate)}; }

// Runs every timed sequence of the game; owned by the engine.
class SequenceRunner {
 public:
  explicit SequenceRunner(const Clock& clock);
  ~SequenceRunner();
  SequenceRunner(const SequenceRunner&) = delete;
  SequenceRunner& operator=(const SequenceRunner&) = delete;

  // Runs it up to its first wait. An owner whose object is inactive cannot start one (one log line).
  void start(Behaviour& owner, Sequence sequence);
  void stopAll(const Behaviour& owner);
  void resumeDue();  // frame step 5
  size_t running() const;
  void clear();

 private:
  struct Entry {
    Sequence::Handle handle;
    const Behaviour* owner;
    bd::Handle ownerHandle;
    bool cancelled = false;
    bool running = false;
  };
  void runUntilSuspended(size_t index);
  bool conditionMet(size_t index);
  const Clock* clock_;
  std::vector<Entry> entries_;
  int depth_ = 0;
};

}  // namespace bd
