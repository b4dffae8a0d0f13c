#pragma once
// Touches on the UI. Each frame the module lays out the canvases, hit-tests the pointer and
// presses buttons: the topmost touch-taking element under the pointer (an image that is a raycast
// target, or a button) picks the button it belongs to; a press fires when the pointer is released
// over the button it went down on. The pointer is never consumed: the touch events and the
// pointer flags reach the game as if there were no UI, unless a full-screen overlay holds them
// (TouchHold); the UI itself sees every touch, so the overlay's buttons still press.
#include "platform/engine.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"
#include "platform/ui/src/ui_layout.h"

namespace bd {

// The interactable button a touch at a canvas point would press, or null.
Button* buttonAt(const std::vector<Canvas*>& canvasesInDrawOrder, Vec2 canvasPoint);
Button* buttonAt(Scene& scene, Vec2 canvasPoint);

class UiInput : public Module {
 public:
  UiInput() { canvases_.reserve(16); }  // a game's canvases, a gauge or a popup shown in play among them
  void frameUpdate(Engine& engine) override;
  void sceneClearing(Engine&) override { pressed_.reset(); }

  // The window the UI is shown in (buildUiDrawList keeps it up to date); 1080 x 1920 until then.
  void setWindowSize(Vec2 windowPixels) { fit_ = CanvasFit::forWindow(windowPixels); }
  const CanvasFit& fit() const { return fit_; }
  // The button the pointer went down on, while it is held.
  Button* pressedButton() const { return pressed_.get(); }
  // The scene's active canvases in drawing order.
  const std::vector<Canvas*>& canvases(const Scene& scene) { return canvases_.of(scene); }

 private:
  CanvasFit fit_;
  CanvasOrder canvases_;
  Ref<Button> pressed_;
};

}  // namespace bd
