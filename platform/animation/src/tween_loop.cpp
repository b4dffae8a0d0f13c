/*
 * Starts one looping tween on the object's rotation, position or scale when the component starts,
 * then leaves the motion to the engine's tweens.
 */
#include "platform/animation/tween_loop.h"

#include "platform/engine.h"
#include "platform/core/log.h"

namespace bd {

BD_REGISTER(TweenLoop)
void TweenLoop::describe(Describer<TweenLoop>& d) {
  d.field("property", &TweenLoop::property, {"LocalEuler", "LocalPosition", "Scale"})
      .field("from", &TweenLoop::from)
      .field("to", &TweenLoop::to)
      .field("duration", &TweenLoop::duration)
      .field("ease", &TweenLoop::ease, {"OutQuad", "Linear", "InQuad", "InOutQuad", "OutBack"})
      .field("loopType", &TweenLoop::loopType, {"Restart", "Yoyo"})
      .field("count", &TweenLoop::count);
}

void TweenLoop::onStart() {
  if (duration <= 0.0f) {
    // A loop of no length would turn over every frame without ever showing motion.
    logLine("TweenLoop on \"" + gameObject().name() + "\": duration must be above 0 s, is " + std::to_string(duration) + "; not started");
    return;
  }
  Tweens& tweens = engine().tweens();
  Transform& t = transform();
  // Each case puts the object at its start value before making the tween, so it does not show its
  // old pose first.
  TweenRef tween = [&] {
    switch (property) {
      case Property::LocalPosition: t.setLocalPosition(from); return tweens.moveLocal(t, to, duration);
      case Property::Scale: t.setLocalScale(from); return tweens.scale(t, to, duration);
      case Property::LocalEuler: break;
    }
    // Rotation is handled after the switch, so the lambda returns a tween on every path.
    t.setLocalEulerAngles(from);
    return tweens.rotateLocalEuler(t, to, duration);
  }();
  // Easing and looping are the same for the three properties, so they are set once here.
  tween.ease(ease).loops(count, loopType);
}

}  // namespace bd
