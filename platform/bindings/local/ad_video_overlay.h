#pragma once
// What a player sees of a local rewarded video: a full-screen panel on a canvas drawn above the
// game's, with a spinning coin standing in for the video, a progress bar, the seconds left, a
// small close control in the corner after the first seconds and, once the countdown is over, a
// close button. While it shows it holds the game's touches: the panel takes every touch, so
// nothing of the game under it is pressed or dragged.
#include "platform/core/describe.h"
#include "platform/input/input.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "platform/bindings/local/local_ad_network.h"

namespace bd {

class LocalAdNetwork;

class AdVideoOverlay : public Behaviour {
  BD_COMPONENT(AdVideoOverlay)
 public:
  static void describe(Describer<AdVideoOverlay>& d);
  // Builds the overlay, hidden, on its own canvas; it is kept across scene loads.
  static AdVideoOverlay& create(Scene& scene, LocalAdNetwork& network);

  // While the countdown runs: seconds left, the part played (0..1), the seconds played and
  // whether the small close control is offered yet.
  void showPlaying(float secondsLeft, float played, float secondsPlayed, bool closable);
  void showEnded();
  void hide();
  // The operation of both close controls.
  void Close();
  void onDestroy() override;

 private:
  LocalAdNetwork* network_ = nullptr;
  TouchHold touchHold_;
  Ref<GameObject> closeButton_;
  Ref<GameObject> earlyClose_;
  Ref<Text> countdown_;
  Ref<Image> progress_;
  Ref<Transform> coin_;
};

}  // namespace bd
