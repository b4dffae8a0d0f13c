#pragma once
// Tweens: animate a property from its value at the start to a target over a duration.
//   engine.tweens().move(t, target, 0.5f).ease(Ease::Linear).onComplete(*this, [this] { ... });
// A tween makes its first advance in the frame after the one it was started in. Tweens on the same
// property overlap: each runs its full time and completes; the one started last writes last each
// frame. A tween whose target was destroyed ends without calling back. Default ease: out-quad.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/ref.h"
#include "platform/core/math.h"

namespace bd {

class GameObject;
class Transform;
class Camera;
class Image;
class Trace;

enum class Ease { OutQuad, Linear, InQuad, InOutQuad, OutBack };
float applyEase(Ease e, float t);

enum class LoopType { Restart, Yoyo };
// Whether a kill reaches the tweens of an object's descendants as well.
enum class Subtree { Exclude, Include };
enum class Axis { X = 0, Y = 1, Z = 2 };

class Tweens;

// Returned by every tween factory; configures the tween it was returned for.
class TweenRef {
 public:
  TweenRef(Tweens* owner, uint64_t id) : owner_(owner), id_(id) {}
  TweenRef& ease(Ease e);
  TweenRef& onComplete(std::function<void()> fn);
  // The same, bound to owner's lifetime: nothing is called once owner is gone.
  template <class T>
  TweenRef& onComplete(T& owner, std::function<void()> fn) {
    return onCompleteWhileAlive(owner.handle(), std::move(fn));
  }
  // Repeats: count -1 for endless; a yoyo loop runs forward, then back.
  TweenRef& loops(int count, LoopType type = LoopType::Restart);
  uint64_t id() const { return id_; }

 private:
  TweenRef& onCompleteWhileAlive(Handle owner, std::function<void()> fn);
  Tweens* owner_;
  uint64_t id_;
};

class Tweens {
 public:
  explicit Tweens(Trace* trace = nullptr);

  TweenRef move(Transform& t, const Vec3& worldTarget, float duration);
  TweenRef moveLocal(Transform& t, const Vec3& localTarget, float duration);
  TweenRef moveAxis(Transform& t, Axis axis, float worldValue, float duration);
  TweenRef moveLocalAxis(Transform& t, Axis axis, float localValue, float duration);
  TweenRef rotate(Transform& t, const Quat& worldTarget, float duration);  // shortest way
  TweenRef rotateLocal(Transform& t, const Quat& localTarget, float duration);
  TweenRef scale(Transform& t, const Vec3& localTarget, float duration);
  // Turns t until its forward points at a world point (direction taken when the tween starts).
  TweenRef lookAt(Transform& t, const Vec3& worldPoint, float duration);
  TweenRef fieldOfView(Camera& c, float target, float duration);
  TweenRef fill(Image& image, float target, float duration);
  // Rotation around the local z axis by Euler degrees, for swings (the needle).
  TweenRef rotateLocalEuler(Transform& t, const Vec3& localEulerTarget, float duration);

  void pauseAll();
  void playAll();
  // Ends every tween aimed at the object (its transform or one of its components) and, with
  // Subtree::Include, at anything under it, where it stands and without calling back; a completion
  // already due in this frame is dropped too. Returns how many tweens ended.
  size_t kill(const GameObject& object, Subtree subtree = Subtree::Exclude);
  void advance(float dt);  // frame step 6
  size_t count() const { return tweens_.size(); }
  void clear() { tweens_.clear(); }
  void setCurrentFrame(int64_t frame) { frame_ = frame; }

 private:
  friend class TweenRef;
  enum class Kind { Position, LocalPosition, PositionAxis, LocalPositionAxis, Rotation, LocalRotation, LocalEuler, Scale, Fov, Fill };
  struct Tween {
    uint64_t id;
    Kind kind;
    Handle target;
    void* object;
    Axis axis = Axis::X;
    Vec3 from{0}, to{0};
    Quat qfrom{1, 0, 0, 0};
    // Rotations turn from qfrom about one axis by the shortest angle (radians), found once at the start.
    Vec3 turnAxis{0, 1, 0};
    float turnAngle = 0;
    float duration = 0, elapsed = 0;
    Ease ease = Ease::OutQuad;
    int loopsLeft = 0;  // -1 endless
    LoopType loopType = LoopType::Restart;
    bool forward = true;
    bool paused = false;
    int64_t startFrame = 0;
    std::function<void()> onComplete;
    Handle completionOwner{};  // set: the callback runs only while this object lives
  };
  struct Completion {
    Kind kind;
    Handle target;
    void* object;
    std::function<void()> fn;
    Handle owner{};
  };
  // The scene object a live tween's target belongs to (null once it is gone).
  static const GameObject* ownerOf(Kind kind, Handle target, void* object);
  static bool aimedAt(Kind kind, Handle target, void* object, const GameObject& o, Subtree subtree);
  TweenRef add(Tween t);
  TweenRef addRotation(Kind kind, Transform& t, const Quat& from, const Quat& to, float duration);
  Tween* findTween(uint64_t id);
  static bool apply(Tween& t, float eased);  // false when the target is gone
  static Quat turned(const Tween& t, float eased);
  std::vector<Tween> tweens_;
  std::vector<Completion> completed_;
  uint64_t nextId_ = 1;
  int64_t frame_ = 0;
  Trace* trace_;
};

}  // namespace bd
