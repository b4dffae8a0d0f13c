#pragma once
// The level-cycle controller: builds each level from its template, counts levels and stages, and
// offers start, next level, restart, skip, the settings toggle and the rate-us answers.
#include <string>

#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Animator;
class UIManager;

class GameManager : public Behaviour {
  BD_COMPONENT(GameManager)
 public:
  static void describe(Describer<GameManager>& d);

  std::string HolderName = "GenerateLevels";
  Ref<Transform> StageHolder;
  Ref<Transform> level;
  Vec3 Campos{0.0f};
  Vec3 Camrotation{0.0f};
  bool IsStart = false;
  Ref<Animator> SrettingPanelAnim;
  Ref<UIManager> uIManager;
  // Store addresses opened by the rate and more-games buttons (settings of the build).
  std::string RateUsAddress;
  std::string MoreGamesAddress;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

  void GenerateLevels();
  // Reads the level that the next level build will make ahead of it (the win screen is open).
  void prepareNextLevel();
  // Readies memory for building the level again (the lose screen is open).
  void prepareRetry();
  void StartGame();
  void TapFunction();
  void NextLevel();
  void RestartGame();
  void SkipLevel();
  void SkipLevelAds();
  void SettingAnim();
  void splashScreen();
  void RateUsLink();
  void RateusCancel();
  void MoreGames();

  bool An() const { return An_; }
  bool firstSplash() const { return firstSplash_; }
  // A build held back at the network gate, run when the network returns or at the next tap.
  bool buildWaiting() const { return buildWaiting_; }

 private:
  void AddPlayerPrefValue();
  void listenForSkips();
  void requestReview();
  // True (with a log line) when a level was already built in this frame: the second is dropped.
  bool builtThisFrame(const char* what);
  // Ends what the old level still has running: its tweens and its behaviours' sequences.
  void retireLevel(GameObject& old);
  void showLevelLabel();
  Sequence watchNetwork();
  Sequence makeGroundAhead(std::string path);
  bool An_ = false;
  bool firstSplash_ = true;
  bool buildWaiting_ = false;
  int64_t builtFrame_ = -1;
};

}  // namespace bd
