/*
 * Turns one tap into one of four finales: onUpdate pauses the tweens and raises isCollison, and
 * onTriggerStay2D spends that flag on the zone whose tag matches. isCheck stays set, so later taps
 * are ignored.
 */
#include "runner/point_checker.h"

#include "platform/engine.h"
#include "platform/physics/physics2d.h"
#include "runner/player.h"

namespace bd {

BD_REGISTER(PointChecker)

void PointChecker::describe(Describer<PointChecker>& d) {
  d.state("isCheck", &PointChecker::isCheck).state("isCollison", &PointChecker::isCollison).state("player", &PointChecker::player);
}

void PointChecker::onStart() { player = scene().findObjectOfType<Player>(); }

void PointChecker::onUpdate() {
  if (isCheck) return;
  if (engine().input().pointerWentDown()) {
    isCollison = true;
    engine().tweens().pauseAll();
    isCheck = true;
  }
}

void PointChecker::onTriggerStay2D(Collider2D& other) {
  if (!isCollison) return;
  static constexpr struct {
    const char* tag;
    void (Player::*path)();
  } zones[] = {{"x2", &Player::Path_2xfun}, {"x3", &Player::Path_3xfun}, {"x4", &Player::Path_4xfun}, {"x5", &Player::Path_5xfun}};
  for (const auto& zone : zones)
    if (isCollison && other.gameObject().compareTag(zone.tag)) {
      (*player.*zone.path)();
      // Cleared so that the finale starts once, although the stay callback repeats while the
      // needle rests in the zone.
      isCollison = false;
    }
}

}  // namespace bd
