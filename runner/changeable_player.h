#pragma once
// One of the runner's five looks, from tramp to millionaire. When it takes over during play it
// sets the gauge material of its tier, fires its run animation, plays its sound and bursts.
#include <vector>

#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Player;
class GameManager;

class Changeable_Player : public Behaviour {
  BD_COMPONENT(Changeable_Player)
 public:
  static void describe(Describer<Changeable_Player>& d);
  Ref<Transform> Parent;     // where the burst goes
  TemplatePtr Particle;      // the burst
  int playerNo = 0;          // the tier, 0 to 4
  std::vector<MaterialPtr> PowerMaterial_List;
  Ref<Player> player;
  Ref<GameManager> gameManager;
  bool isChange = false;     // reset the gauge materials on the first frame

  void onStart() override;
  void onEnable() override;
};

}  // namespace bd
