#pragma once
// What a player sees of a local rewarded video: a full-screen panel on a canvas drawn above the
// game's, with a spinning coin standing in for the video, a progress bar, the seconds left and,
// once the countdown is over, a close button. The panel takes every touch, so nothing of the game
// under it can be pressed.
#include "platform/describe.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace bd {

class LocalAdNetwork;

class AdVideoOverlay : public Behaviour {
  BD_COMPONENT(AdVideoOverlay)
 public:
  static void describe(Describer<AdVideoOverlay>& d);
  // Builds the overlay, hidden, on its own canvas; it is kept across scene loads.
  static AdVideoOverlay& create(Scene& scene, LocalAdNetwork& network);

  // While the countdown runs: seconds left, the part played (0..1) and the seconds played.
  void showPlaying(float secondsLeft, float played, float secondsPlayed);
  void showEnded();
  void hide();
  // The close button's operation.
  void Close();

 private:
  LocalAdNetwork* network_ = nullptr;
  Ref<GameObject> closeButton_;
  Ref<Text> countdown_;
  Ref<Image> progress_;
  Ref<Transform> coin_;
};

}  // namespace bd
