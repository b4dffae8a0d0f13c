#pragma once
// A canvas built in code for UI tests, with helpers to add elements and to tap the pointer.
#include <string>

#include "platform/bindings/headless/driver.h"
#include "platform/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/src/ui_input.h"

namespace bd::testing {

class UiFixture {
 public:
  Engine engine;
  Scene& scene = engine.scene();
  UiInput& ui = engine.addModule<UiInput>();
  GameObject& canvasObject = scene.createObject("Canvas");
  Canvas& canvas = canvasObject.addComponent<Canvas>();

  // An element with a rectangle of the given size (centre pivot and anchors) at a local position.
  GameObject& element(const std::string& name, Vec2 position, Vec2 size, GameObject* parent = nullptr) {
    GameObject& o = scene.createObject(name, parent ? &parent->transform() : &canvasObject.transform());
    o.transform().setLocalPosition(Vec3(position, 0.0f));
    UiRect& r = o.addComponent<UiRect>();
    r.size = Vec3(size, 0.0f);
    return o;
  }
  GameObject& image(const std::string& name, Vec2 position, Vec2 size, GameObject* parent = nullptr) {
    GameObject& o = element(name, position, size, parent);
    o.addComponent<Image>();
    return o;
  }

  // Pointer positions are in pixels of a 1080-wide screen, y down; each step runs one frame.
  void down(Vec2 pointer) {
    engine.input().feedDown(pointer);
    runFrames(engine, 1);
  }
  void up() {
    engine.input().feedUp();
    runFrames(engine, 1);
  }
  void tap(Vec2 pointer) {
    down(pointer);
    up();
  }
};

// The pointer position over a canvas point, for the default 1080 x 1920 window.
inline Vec2 pointerAt(Vec2 canvasPoint) { return Vec2(canvasPoint.x + 540.0f, 960.0f - canvasPoint.y); }

}  // namespace bd::testing
