#pragma once
// The screens controller: the start, in-game, win and lose screens, the lose and win sequences, the
// loading splash, the rate-us popup, the level label and the reward counters.
#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace bd {

class UIManager : public Behaviour {
  BD_COMPONENT(UIManager)
 public:
  static void describe(Describer<UIManager>& d);

  Ref<GameObject> splashScreen;
  Ref<Image> splashloading;
  int Coin = 0;  // the reward of the level being played
  Ref<Transform> ClaimNext;
  Ref<Transform> Win_Coin_Destination;
  Ref<GameObject> RateUsScr;
  Ref<Text> LevelText;
  Ref<GameObject> StartScreen, InGameScreen, GameWinScreen, GameOverScreen;
  // Shown on the start screen while a level build is held back for want of a network.
  Ref<GameObject> NoInternetNotice;

  void ShowStartScreen();
  void ShowInGameScreen();
  // Waits, then shows the lose screen; the caller starts it under itself.
  Sequence Lose(float time);
  void DisAbleScrWinLose();
  void ConsentAccepted();

  // The win sequence: after 5 s shows the reward, banks it, flies ten coins and opens the win screen.
  Sequence win();
  void Claim3xfun();

 private:
  void EnableScreen(GameObject& screen);
  void DisableScreen(GameObject& screen);
  void detachCamera();
  void InstantiatBar_Image();
  Sequence ClaimWinBtn();

  Ref<Text> CoinBarUp;
  Ref<Text> CoinBar_WinScreen;
  TemplatePtr win_screenImage;
  Ref<Transform> Win_Coin_startPoint;
  Ref<Transform> BarInstiate_Parent;
  Ref<Transform> WinClaim_Btn;
};

}  // namespace bd
