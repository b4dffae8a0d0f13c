/*
 * Switches the runner's gauge, animation and sound over to a look when that look is enabled during
 * play. onEnable finds the Player and GameManager afresh, uses playerNo to pick the material, run
 * trigger and sound together, then spawns a short-lived burst. The looks share Player::Power_Mat,
 * which each one in tiers 0 to 4 overwrites as it takes over.
 */
#include "runner/changeable_player.h"

#include <functional>
#include <string>

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/engine.h"
#include "platform/render/rendering.h"
#include "runner/player.h"
#include "runner/required.h"

namespace bd {

BD_REGISTER(Changeable_Player)

namespace {
constexpr float kBurstLifetime = 2.0f;
}

void Changeable_Player::describe(Describer<Changeable_Player>& d) {
  d.field("Parent", &Changeable_Player::Parent)
      .field("Particle", &Changeable_Player::Particle)
      .field("playerNo", &Changeable_Player::playerNo)
      .field("PowerMaterial_List", &Changeable_Player::PowerMaterial_List)
      .state("player", &Changeable_Player::player)
      .state("gameManager", &Changeable_Player::gameManager)
      .field("isChange", &Changeable_Player::isChange);
}

void Changeable_Player::onStart() {
  if (!isChange) return;
  for (const MaterialPtr& m : PowerMaterial_List) engine().setMaterialFloat(*m, "_Fill", 1.0f);
}

void Changeable_Player::onEnable() {
  player = scene().findObjectOfType<Player>();
  gameManager = scene().findObjectOfType<GameManager>();
  // A look enabled before play starts still gets its two references, but changes no gauge,
  // animation or sound.
  if (!gameManager->IsStart) return;
  struct Tier {
    const char* trigger;
    void (SoundManager::*sound)();
  };
  static const Tier tiers[] = {{"HoboRun", &SoundManager::Hobofx},
                               {"PoorRun", &SoundManager::Poorfx},
                               {"DecentRun", &SoundManager::Decentfx},
                               {"RichRun", &SoundManager::Richfx},
                               {"MilRun", &SoundManager::Billionaryfx}};
  if (playerNo >= 0 && playerNo <= 4) {
    // The list is indexed by tier, so tier 4 needs at least five materials even though this look
    // uses just one.
    if (PowerMaterial_List.size() <= static_cast<size_t>(playerNo))
      missingContent(gameObject(), "gauge material for tier " + std::to_string(playerNo) + " in 'PowerMaterial_List'");
    player->Power_Mat = PowerMaterial_List[static_cast<size_t>(playerNo)];
    player->Anim->setTrigger(tiers[playerNo].trigger);
    std::invoke(tiers[playerNo].sound, *SoundManager::instance);
  }
  // This sits outside the tier check, so a playerNo of 5 would still burst while leaving gauge,
  // animation and sound alone.
  GameObject& burst = scene().instantiate(requiredTemplate(Particle, gameObject(), "Particle"), transform().position(), identityQuat());
  burst.transform().setParent(Parent.get(), true);
  scene().destroy(burst, kBurstLifetime);
}

}  // namespace bd
