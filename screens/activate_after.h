#pragma once
// Activates a target some seconds after this object becomes active (the win screen's next control
// comes a moment after the claim button). Hidden again before the time is up, it starts over the
// next time it is shown.
#include "platform/clock.h"
#include "platform/describe.h"
#include "platform/scene.h"

namespace bd {

class ActivateAfter : public Behaviour {
  BD_COMPONENT(ActivateAfter)
 public:
  static void describe(Describer<ActivateAfter>& d);
  Ref<GameObject> target;
  float delay = 1.0f;  // game seconds

  void onEnable() override;

 private:
  Sequence activateLater();
};

}  // namespace bd
