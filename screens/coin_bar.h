#pragma once
// A reward coin on the win screen: it bursts out by a random offset, then flies to the coin total.
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class UIManager;

class CoinBar : public Behaviour {
  BD_COMPONENT(CoinBar)
 public:
  static void describe(Describer<CoinBar>& d);
  Ref<UIManager> uIManager;
  void onStart() override;

 private:
  void flyToTheBar();
};

}  // namespace bd
