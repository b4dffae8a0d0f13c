/*
 * Animates transforms, camera field of view and image fill over time. A factory reads the
 * property's present value, stores it with the target in a Tween and passes it to add, which
 * returns a TweenRef that finds the tween again by id. Once a frame, advance eases the progress of
 * running tweens, lets apply write the property, compacts the list and then runs the callbacks
 * that fell due. The frame number must be set before advance, because a tween moves only in frames
 * later than the one it started in.
 */
#include "platform/core/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/log.h"
#include "platform/render/rendering.h"
#include "platform/core/scene.h"
#include "platform/core/trace.h"
#include "platform/ui/ui.h"

namespace bd {

float applyEase(Ease e, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InQuad: return t * t;
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    // Overshoots the target and settles back: at t 0.5, u is -0.5 and the result is about 1.09,
    // while t 0 and 1 still give 0 and 1.
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1.0f, u = t - 1.0f;
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

TweenRef& TweenRef::ease(Ease e) {
  if (auto* t = owner_->findTween(id_)) t->ease = e;
  return *this;
}
TweenRef& TweenRef::onComplete(std::function<void()> fn) {
  if (auto* t = owner_->findTween(id_)) {
    t->onComplete = std::move(fn);
    // Clears an owner set by an earlier bound callback; otherwise this one would be dropped along
    // with that owner.
    t->completionOwner = Handle{};
  }
  return *this;
}
// The owner is checked when the callback is due, instead of wrapping the callback in another.
TweenRef& TweenRef::onCompleteWhileAlive(Handle owner, std::function<void()> fn) {
  if (auto* t = owner_->findTween(id_)) {
    t->onComplete = std::move(fn);
    t->completionOwner = owner;
  }
  return *this;
}
TweenRef& TweenRef::loops(int count, LoopType type) {
  if (auto* t = owner_->findTween(id_)) {
    // Holds the passes left after the current one: a count of 3 stores 2, while 0 and 1 both store
    // 0 and play once. A negative count becomes -1, which advance never counts down.
    t->loopsLeft = count < 0 ? -1 : std::max(0, count - 1);
    t->loopType = type;
  }
  return *this;
}

// Searches from the back, where add puts new tweens, since a TweenRef is normally configured right
// after its tween starts. The pointer holds only until tweens_ next changes.
Tweens::Tween* Tweens::findTween(uint64_t id) {
  for (auto it = tweens_.rbegin(); it != tweens_.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

Tweens::Tweens(Trace* trace) : trace_(trace) {
  // Room for what a level has moving at once, so that starting a tween in play allocates nothing.
  tweens_.reserve(256);
  completed_.reserve(64);
}

// Stamps the id and start frame here so that every factory gets them. A negative duration becomes
// 0, which finishes on the first advance.
TweenRef Tweens::add(Tween t) {
  t.id = nextId_++;
  t.startFrame = frame_;
  t.duration = std::max(0.0f, t.duration);
  tweens_.push_back(std::move(t));
  return TweenRef(this, tweens_.back().id);
}

TweenRef Tweens::move(Transform& t, const Vec3& to, float d) {
  Tween w{};
  w.kind = Kind::Position, w.target = t.handle(), w.object = &t, w.from = t.position(), w.to = to, w.duration = d;
  return add(std::move(w));
}
TweenRef Tweens::moveLocal(Transform& t, const Vec3& to, float d) {
  Tween w{};
  w.kind = Kind::LocalPosition, w.target = t.handle(), w.object = &t, w.from = t.localPosition(), w.to = to, w.duration = d;
  return add(std::move(w));
}
TweenRef Tweens::moveAxis(Transform& t, Axis axis, float value, float d) {
  Tween w{};
  w.kind = Kind::PositionAxis, w.target = t.handle(), w.object = &t, w.axis = axis;
  w.from = Vec3(t.position()[static_cast<int>(axis)]), w.to = Vec3(value), w.duration = d;
  return add(std::move(w));
}
TweenRef Tweens::moveLocalAxis(Transform& t, Axis axis, float value, float d) {
  Tween w{};
  w.kind = Kind::LocalPositionAxis, w.target = t.handle(), w.object = &t, w.axis = axis;
  w.from = Vec3(t.localPosition()[static_cast<int>(axis)]), w.to = Vec3(value), w.duration = d;
  return add(std::move(w));
}
// Stores the turn as one axis and angle relative to the start, for turned to scale each frame. A
// delta of 270 degrees about z has a w of about -0.71; negating it gives the same orientation as
// 90 degrees about -z.
TweenRef Tweens::addRotation(Kind kind, Transform& t, const Quat& from, const Quat& to, float d) {
  Tween w{};
  w.kind = kind, w.target = t.handle(), w.object = &t, w.qfrom = glm::normalize(from), w.duration = d;
  Quat delta = glm::normalize(glm::inverse(w.qfrom) * glm::normalize(to));
  if (delta.w < 0) delta = -delta;  // the short way round
  const float s = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
  // With almost no turn there is no axis to work out; the angle stays 0 and the tween still runs
  // its time.
  if (s > 1e-7f) {
    w.turnAxis = Vec3(delta.x, delta.y, delta.z) / s;
    w.turnAngle = 2.0f * std::atan2(s, delta.w);
  }
  return add(std::move(w));
}
TweenRef Tweens::rotate(Transform& t, const Quat& to, float d) { return addRotation(Kind::Rotation, t, t.rotation(), to, d); }
TweenRef Tweens::rotateLocal(Transform& t, const Quat& to, float d) {
  return addRotation(Kind::LocalRotation, t, t.localRotation(), to, d);
}
TweenRef Tweens::rotateLocalEuler(Transform& t, const Vec3& to, float d) {
  Tween w{};
  w.kind = Kind::LocalEuler, w.target = t.handle(), w.object = &t, w.duration = d, w.to = to;
  // Interpolate the angles themselves so that a swing of more than 180 degrees goes the long way.
  Vec3 from = t.localEulerAngles();
  // Shifts each start angle by whole turns until it lies within 180 degrees of its target: 350 to
  // 10 becomes -10 to 10, a swing of 20.
  for (int i = 0; i < 3; ++i) {
    while (from[i] - to[i] > 180.0f) from[i] -= 360.0f;
    while (to[i] - from[i] > 180.0f) from[i] += 360.0f;
  }
  w.from = from;
  return add(std::move(w));
}
TweenRef Tweens::scale(Transform& t, const Vec3& to, float d) {
  Tween w{};
  w.kind = Kind::Scale, w.target = t.handle(), w.object = &t, w.from = t.localScale(), w.to = to, w.duration = d;
  return add(std::move(w));
}
TweenRef Tweens::lookAt(Transform& t, const Vec3& point, float d) {
  const Vec3 dir = point - t.position();
  // A point on top of the transform gives no direction, so the current rotation becomes the
  // target.
  const Quat to = glm::length(dir) < 1e-6f ? t.rotation() : quatLookRotation(dir, Vec3(0, 1, 0));
  return rotate(t, to, d);
}
TweenRef Tweens::fieldOfView(Camera& c, float to, float d) {
  Tween w{};
  w.kind = Kind::Fov, w.target = c.handle(), w.object = &c, w.from = Vec3(c.fieldOfView), w.to = Vec3(to), w.duration = d;
  return add(std::move(w));
}
TweenRef Tweens::fill(Image& image, float to, float d) {
  Tween w{};
  w.kind = Kind::Fill, w.target = image.handle(), w.object = &image, w.from = Vec3(image.fillAmount), w.to = Vec3(to), w.duration = d;
  return add(std::move(w));
}

// Marks only the tweens that exist now; one started later runs. Elapsed time is kept, so playAll
// resumes them where they stopped.
void Tweens::pauseAll() {
  for (Tween& t : tweens_) t.paused = true;
  if (trace_) trace_->tweens("pause");
}

void Tweens::playAll() {
  for (Tween& t : tweens_) t.paused = false;
  if (trace_) trace_->tweens("play");
}

const GameObject* Tweens::ownerOf(Kind kind, Handle target, void* object) {
  // This check must come before the casts, as the raw pointer may dangle once the target is gone.
  // Kind tells which type the factory stored.
  if (!handles::alive(target)) return nullptr;
  switch (kind) {
    case Kind::Fov: return &static_cast<Camera*>(object)->gameObject();
    case Kind::Fill: return &static_cast<Image*>(object)->gameObject();
    default: return &static_cast<Transform*>(object)->gameObject();
  }
}

bool Tweens::aimedAt(Kind kind, Handle target, void* object, const GameObject& o, Subtree subtree) {
  const GameObject* owner = ownerOf(kind, target, object);
  if (!owner) return false;
  return owner == &o || (subtree == Subtree::Include && owner->transform().isChildOf(o.transform()));
}

size_t Tweens::kill(const GameObject& object, Subtree subtree) {
  const size_t before = tweens_.size();
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [&](const Tween& t) { return aimedAt(t.kind, t.target, t.object, object, subtree); }),
                tweens_.end());
  // Due callbacks are emptied, not erased, because kill may be called from a callback while
  // advance walks completed_ by index. They do not add to the returned count.
  for (Completion& c : completed_)
    if (c.fn && aimedAt(c.kind, c.target, c.object, object, subtree)) c.fn = nullptr;
  return before - tweens_.size();
}

// The same path as a spherical interpolation, with one sine and cosine a frame.
Quat Tweens::turned(const Tween& t, float k) {
  const float half = 0.5f * t.turnAngle * k;
  const float s = std::sin(half);
  return t.qfrom * Quat(std::cos(half), t.turnAxis.x * s, t.turnAxis.y * s, t.turnAxis.z * s);
}

bool Tweens::apply(Tween& t, float k) {
  if (!handles::alive(t.target)) return false;
  switch (t.kind) {
    case Kind::Position: static_cast<Transform*>(t.object)->setPosition(lerp(t.from, t.to, k)); break;
    case Kind::LocalPosition: static_cast<Transform*>(t.object)->setLocalPosition(lerp(t.from, t.to, k)); break;
    case Kind::PositionAxis: {
      auto* tr = static_cast<Transform*>(t.object);
      // Read afresh on each write, so the other two axes keep whatever other tweens or code gave
      // them.
      Vec3 p = tr->position();
      p[static_cast<int>(t.axis)] = t.from.x + (t.to.x - t.from.x) * k;
      tr->setPosition(p);
      break;
    }
    case Kind::LocalPositionAxis: {
      auto* tr = static_cast<Transform*>(t.object);
      Vec3 p = tr->localPosition();
      p[static_cast<int>(t.axis)] = t.from.x + (t.to.x - t.from.x) * k;
      tr->setLocalPosition(p);
      break;
    }
    case Kind::Rotation: static_cast<Transform*>(t.object)->setRotation(turned(t, k)); break;
    case Kind::LocalRotation: static_cast<Transform*>(t.object)->setLocalRotation(turned(t, k)); break;
    case Kind::LocalEuler: static_cast<Transform*>(t.object)->setLocalEulerAngles(lerp(t.from, t.to, k)); break;
    case Kind::Scale: static_cast<Transform*>(t.object)->setLocalScale(lerp(t.from, t.to, k)); break;
    case Kind::Fov: static_cast<Camera*>(t.object)->fieldOfView = t.from.x + (t.to.x - t.from.x) * k; break;
    case Kind::Fill: static_cast<Image*>(t.object)->fillAmount = t.from.x + (t.to.x - t.from.x) * k; break;
  }
  return true;
}

void Tweens::advance(float dt) {
  const size_t count = tweens_.size();  // tweens started during this step first advance next frame
  completed_.clear();
  size_t out = 0;
  for (size_t i = 0; i < count; ++i) {
    Tween& t = tweens_[i];
    bool keep = true;
    if (!t.paused && t.startFrame < frame_) {
      t.elapsed += dt;
      // A tenth of a millisecond of slack: summed frame times must not miss the last frame.
      bool finishedPass = t.elapsed + 1e-4f >= t.duration;
      const float raw = t.duration <= 0 ? 1.0f : std::min(1.0f, t.elapsed / t.duration);
      // On a yoyo's way back the progress is mirrored before easing, so it retraces the same
      // curve: a quarter of the way back is 0.75, which OutQuad turns into 0.9375.
      const float progress = t.forward ? raw : 1.0f - raw;
      if (!apply(t, applyEase(t.ease, progress))) {
        keep = false;  // target gone: dropped without its callback
      } else if (finishedPass) {
        if (t.loopsLeft != 0) {
          if (t.loopsLeft > 0) --t.loopsLeft;
          t.elapsed = 0;
          if (t.loopType == LoopType::Yoyo) t.forward = !t.forward;
        } else {
          keep = false;
          // The callback is moved out because the tween itself is about to be dropped; the target
          // goes along so that kill can still match it.
          if (t.onComplete) completed_.push_back(Completion{t.kind, t.target, t.object, std::move(t.onComplete), t.completionOwner});
        }
      }
    }
    if (keep) {
      // Closes gaps in place and keeps creation order, which decides who writes last on a shared
      // property.
      if (out != i) tweens_[out] = std::move(tweens_[i]);
      ++out;
    }
  }
  // Tweens added during this step were appended after the ones we walked.
  for (size_t i = count; i < tweens_.size(); ++i) tweens_[out++] = std::move(tweens_[i]);
  tweens_.resize(out);
  // Completion callbacks run after every tween has written, in creation order; they may start new
  // tweens, which wait for the next frame.
  for (size_t i = 0; i < completed_.size(); ++i) {
    // Taken out first, so the function stays alive while it runs, even if it kills tweens on its
    // own target.
    auto fn = std::exchange(completed_[i].fn, nullptr);
    if (!fn) continue;  // killed by an earlier callback
    const Handle owner = completed_[i].owner;
    // Generation 0 means no owner was given, so the callback runs unconditionally.
    if (owner.generation != 0 && !handles::alive(owner)) continue;  // its owner went first
    try {
      fn();
    } catch (const std::exception& e) {
      // One failing callback must not cost the others theirs.
      logLine(std::string("error in a tween's completion callback: ") + e.what());
    }
  }
}

}  // namespace bd
