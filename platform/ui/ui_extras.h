#pragma once
// Small screen behaviours that scenes put together without code: a control that appears a while
// after its screen does, and a label that starts out showing a stored number.
#include <string>

#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

// Activates `target` `delay` seconds after this object comes into view (the "next" button shown a
// moment after the claim button). Leaving view or being switched off before then cancels it; each
// new appearance starts the wait again. A missing target is one log line per appearance.
class ActivateAfterDelay : public Behaviour {
  BD_COMPONENT(ActivateAfterDelay)
 public:
  static void describe(Describer<ActivateAfterDelay>& d);
  Ref<GameObject> target;
  float delay = 1.0f;

  void onEnable() override;
  void onDisable() override;

 private:
  Sequence activateLater();
};

// Sets the Text on its own object to the whole number stored under `key` on its first frame (the
// banked coins before any win has written them); scripts own the text from then on.
class StoredIntText : public Behaviour {
  BD_COMPONENT(StoredIntText)
 public:
  static void describe(Describer<StoredIntText>& d);
  std::string key;

  void onStart() override;
};

}  // namespace bd
