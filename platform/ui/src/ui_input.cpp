/*
 * Finds the button under the pointer and turns pointer down and up into presses. frameUpdate lays
 * out the canvases before it hit-tests, so that the boxes match the window, then follows one
 * button in pressed_ from down to release. The hit test leaves out the shrink drawn on a held
 * button, so the touch area keeps its full size.
 */
#include "platform/ui/src/ui_input.h"

namespace bd {

namespace {

bool takesTouches(const GameObject& o) {
  if (const Button* b = describedComponent<Button>(o); b && b->enabled()) return true;
  const Image* image = describedComponent<Image>(o);
  return image && image->enabled() && image->raycastTarget;
}

// The last (topmost) touch-taking object under the point, in drawing order.
// t's space to canvas space is toCanvas.
void topmostUnder(const Mat4& toCanvas, const Transform& t, Vec2 point, GameObject*& top) {
  for (Transform* child : t.children()) {
    GameObject& o = child->gameObject();
    if (!o.activeInHierarchy() || describedComponent<Canvas>(o)) continue;
    const Mat4 m = toCanvas * localMatrix(*child);
    if (takesTouches(o)) {
      const Vec4 local = glm::inverse(m) * Vec4(point, 0.0f, 1.0f);
      // A later hit replaces an earlier one: children win over their parent, later siblings over
      // earlier ones.
      if (elementBox(o).contains(Vec2(local))) top = &o;
    }
    topmostUnder(m, *child, point, top);
  }
}

}  // namespace

Button* buttonAt(Scene& scene, Vec2 canvasPoint) {
  CanvasOrder canvases;
  return buttonAt(canvases.of(scene), canvasPoint);
}

Button* buttonAt(const std::vector<Canvas*>& canvasesInDrawOrder, Vec2 canvasPoint) {
  GameObject* top = nullptr;
  for (Canvas* c : canvasesInDrawOrder) topmostUnder(Mat4(1.0f), c->transform(), canvasPoint, top);
  // Climbs from the object hit to the nearest active button, so an image inside a button presses
  // it. A button that is not interactable ends the climb with null instead of passing the touch to
  // one further up.
  for (Transform* t = top ? &top->transform() : nullptr; t; t = t->parent()) {
    if (Button* b = describedComponent<Button>(t->gameObject()); b && b->isActiveAndEnabled()) return b->interactable ? b : nullptr;
    if (describedComponent<Canvas>(t->gameObject())) break;
  }
  return nullptr;
}

void UiInput::frameUpdate(Engine& engine) {
  Scene& scene = engine.scene();
  const std::vector<Canvas*>& canvases = canvases_.of(scene);
  for (Canvas* c : canvases) layoutCanvas(*c, fit_.visible);
  const Input& input = engine.input();
  const bool down = input.uiPointerWentDown(), up = input.uiPointerWentUp();
  if (!down && !up && !pressed_) return;
  const Vec2 point = fit_.pointerToCanvas(input.pointerPosition());
  Button* under = buttonAt(canvases, point);
  if (down) {
    if (Button* before = pressed_.get()) before->setHeld(false);
    pressed_ = under;
  }
  Button* pressed = pressed_.get();
  if (!pressed) return;
  pressed->setHeld(!up && under == pressed);
  if (!up) return;
  // Let go before press() runs, so that a throwing operation leaves no button tracked.
  pressed_.reset();
  if (under != pressed) return;
  try {
    pressed->press();
  } catch (const std::exception& e) {
    scene.reportHookError(*pressed, "press", e);
  }
}

}  // namespace bd
