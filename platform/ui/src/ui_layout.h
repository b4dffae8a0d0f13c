#pragma once
// Canvas layout: how the 1080 x 1920 canvas fits a window, element rectangles, and the mapping
// between canvas space (centre origin, y up), draw-list pixels (reference top left, y down) and
// the pointer's 1080-wide screen pixels.
#include <vector>

#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace bd {

class Canvas;

// The reference canvas scaled to fit inside the window (scale = min(w/1080, h/1920)), centred.
struct CanvasFit {
  Vec2 window{1080.0f, 1920.0f};  // window pixels
  float scale = 1.0f;             // window pixels per canvas pixel
  Vec2 offset{0.0f};              // window pixels of the reference canvas's top left corner
  Vec2 visible{1080.0f, 1920.0f}; // canvas pixels the whole window shows

  static CanvasFit forWindow(Vec2 windowPixels);
  // Canvas space to draw-list pixels.
  static Vec2 toDrawList(Vec2 canvasPoint);
  // A pointer position (pixels of a 1080-wide screen, y down) to canvas space.
  Vec2 pointerToCanvas(Vec2 pointer) const;
};

// An element's rectangle in its own local space: min and max corners, pivot at the origin.
struct UiBox {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};
// The element's rectangle: its UiRect's laid-out size (its authored size before the first layout),
// else the sprite's pixels, else 100 x 100.
UiBox elementBox(const GameObject& o);

// Lays out the rectangles of every element under the canvas for a canvas of the given visible
// size; elements move with their anchors when their parent's size differs from the last layout
// (the first layout compares with the reference canvas).
void layoutCanvas(Canvas& canvas, Vec2 visible);

// Active canvases of the scene in drawing order. The canvases are looked for again only when the
// scene's hierarchy has changed; their order is checked every time (a sort order may change).
class CanvasOrder {
 public:
  const std::vector<Canvas*>& of(const Scene& scene);
  // Room for this many canvases, for an order that is kept: one shown in play grows no list.
  void reserve(size_t canvases) {
    holders_.reserve(canvases);
    found_.reserve(canvases);
    ordered_.reserve(canvases);
  }

 private:
  const Scene* scene_ = nullptr;
  uint64_t version_ = 0;
  std::vector<const GameObject*> holders_;  // this scene's active objects holding a canvas
  std::vector<Canvas*> found_;    // creation order
  std::vector<Canvas*> ordered_;  // drawing order
};

// The transform's own matrix (position, rotation, scale); a walk down the hierarchy multiplies them.
Mat4 localMatrix(const Transform& t);

// The object's component of a described type, found by its description instead of a dynamic cast
// (the UI asks this for every element every frame).
template <class T>
T* describedComponent(const GameObject& o) {
  const TypeInfo& wanted = T::staticType();
  for (const auto& c : o.components())
    if (const TypeInfo* t = c->typeInfo(); t && t->isA(wanted)) return static_cast<T*>(c.get());
  return nullptr;
}

}  // namespace bd
