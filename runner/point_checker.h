#pragma once
// The needle of the multiplier gauge: the first tap stops every tween (and so the needle's swing);
// the zone the stopped needle overlaps picks the runner's finale.
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Player;

class PointChecker : public Behaviour {
  BD_COMPONENT(PointChecker)
 public:
  static void describe(Describer<PointChecker>& d);
  bool isCheck = false;
  bool isCollison = false;
  Ref<Player> player;

  void onStart() override;
  void onUpdate() override;
  void onTriggerStay2D(Collider2D& other) override;
};

}  // namespace bd
