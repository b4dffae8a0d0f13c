#pragma once
// Turns its object steadily about a local axis and, optionally, bobs it up and down: collectables
// that catch the eye on the track.
//
//   {"type": "Spinner", "degreesPerSecond": 120, "bobHeight": 0.1, "bobPeriod": 1.2}
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Spinner : public Behaviour {
  BD_COMPONENT(Spinner)
 public:
  static void describe(Describer<Spinner>& d);

  float degreesPerSecond = 90.0f;
  Vec3 axis{0.0f, 1.0f, 0.0f};  // local to the parent
  float bobHeight = 0.0f;       // up and down around where it was created, world units
  float bobPeriod = 1.0f;       // seconds for one bob

  void onCreate() override;
  void onUpdate() override;

 private:
  Vec3 rest_{0.0f};
  float time_ = 0.0f;
};

}  // namespace bd
