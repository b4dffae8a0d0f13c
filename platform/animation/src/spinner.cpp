/*
 * Turns an object about an axis a little each frame and, if asked, moves it up and down on a sine
 * wave.
 */
#include "platform/animation/spinner.h"

#include <cmath>

#include "platform/engine.h"

namespace bd {

BD_REGISTER(Spinner)

void Spinner::describe(Describer<Spinner>& d) {
  d.field("degreesPerSecond", &Spinner::degreesPerSecond)
      .field("axis", &Spinner::axis)
      .field("bobHeight", &Spinner::bobHeight)
      .field("bobPeriod", &Spinner::bobPeriod);
}

void Spinner::onCreate() { rest_ = transform().localPosition(); }

void Spinner::onUpdate() {
  const float dt = engine().clock().deltaTime();
  Transform& t = transform();
  t.setLocalRotation(quatAngleAxis(degreesPerSecond * dt, axis) * t.localRotation());
  if (bobHeight == 0.0f || bobPeriod <= 0.0f) return;
  time_ += dt;
  const float phase = std::sin(time_ / bobPeriod * 6.2831853f);
  // Measured from the position saved in onCreate, so the bobbing cannot drift; position changes
  // made elsewhere are overwritten while it runs.
  t.setLocalPosition(rest_ + Vec3(0.0f, bobHeight * phase, 0.0f));
}

}  // namespace bd
