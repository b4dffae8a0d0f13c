/*
 * Runs two chained tweens on one coin: half a second to a spot up to 100 units away on x and y,
 * then 0.3 s to the UI manager's Win_Coin_Destination. On arrival it plays the coin sound and
 * destroys its own object.
 */
#include "screens/coin_bar.h"

#include "audio/sound_manager.h"
#include "platform/engine.h"
#include "screens/ui_manager.h"

namespace bd {

BD_REGISTER(CoinBar)

void CoinBar::describe(Describer<CoinBar>& d) { d.field("uIManager", &CoinBar::uIManager); }

void CoinBar::onStart() {
  uIManager = scene().findObjectOfType<UIManager>();
  Random& random = engine().random();
  const float rx = random.range(-100.0f, 100.0f);
  const float ry = random.range(-100.0f, 100.0f);
  const Vec3 p = transform().position();
  engine().tweens().move(transform(), Vec3(p.x + rx, p.y + ry, p.z), 0.5f).onComplete(*this, [this] { flyToTheBar(); });
}

void CoinBar::flyToTheBar() {
  engine().tweens().move(transform(), uIManager->Win_Coin_Destination->position(), 0.3f).onComplete(*this, [this] {
    SoundManager::instance->coinfx();
    scene().destroy(gameObject());
  });
}

}  // namespace bd
