#pragma once
// The consent scene: asks for the player's privacy consent once, then moves on to the game scene.
#include <string>

#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Splash : public Behaviour {
  BD_COMPONENT(Splash)
 public:
  static void describe(Describer<Splash>& d);
  Ref<GameObject> privacyPopup;
  std::string link;  // the privacy policy address

  void onStart() override;
  void Accept();
  void PrivayPolicy();
};

}  // namespace bd
