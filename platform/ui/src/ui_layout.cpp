/*
 * Fits the reference canvas into a window, lays out the elements from the canvas down, and gives
 * the boxes, matrices and canvas order that drawing and touches share. The visible size from
 * forWindow is the root size for layoutCanvas, which stores its results in each UiRect. elementBox
 * reads them from there, so layout has to run first for boxes to match the window.
 */
#include "platform/ui/src/ui_layout.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace bd {

namespace {

const Vec2 kReference{Canvas::kReferenceWidth, Canvas::kReferenceHeight};

Vec2 xy(const Vec3& v) { return Vec2(v.x, v.y); }

// Lays out the children of t, whose rectangle has the given current and reference sizes.
void layoutChildren(Transform& t, Vec2 parentSize, Vec2 parentReference, Vec2 parentPivot) {
  for (Transform* child : t.children()) {
    GameObject& o = child->gameObject();
    if (describedComponent<Canvas>(o)) continue;  // a nested canvas lays out its own elements
    UiRect* r = describedComponent<UiRect>(o);
    if (!r) {
      // Without a UiRect the object passes its parent's rectangle on, so its children anchor to
      // the nearest UiRect above or to the canvas.
      layoutChildren(*child, parentSize, parentReference, parentPivot);
      continue;
    }
    const Vec2 span = xy(r->anchorMax) - xy(r->anchorMin);
    // Anchors 0 and 1 with size -40 in a parent 1080 wide give 1040; a negative result becomes 0.
    const Vec2 size = glm::max(parentSize * span + xy(r->size), Vec2(0.0f));
    const Vec2 reference = glm::max(parentReference * span + xy(r->size), Vec2(0.0f));
    const Vec2 before = r->laidOut ? xy(r->laidOutParentSize) : parentReference;
    if (before != parentSize) {
      const Vec2 anchor = glm::mix(xy(r->anchorMin), xy(r->anchorMax), xy(r->pivot));
      // Only the change since the last layout is added, so movement applied to the element in
      // between is kept. With both anchors at 1, a parent pivot of 0.5 and a parent widening from
      // 1080 to 1200, the shift is 0.5 * 120 = 60 to the right.
      const Vec2 shift = (anchor - parentPivot) * (parentSize - before);
      child->setLocalPosition(child->localPosition() + Vec3(shift, 0.0f));
    }
    r->laidOutParentSize = Vec3(parentSize, 0.0f);
    r->rectSize = Vec3(size, 0.0f);
    r->laidOut = true;
    layoutChildren(*child, size, reference, xy(r->pivot));
  }
}

}  // namespace

CanvasFit CanvasFit::forWindow(Vec2 windowPixels) {
  CanvasFit fit;
  // An empty window keeps the default fit at scale 1, so nothing divides by a zero scale.
  if (windowPixels.x <= 0 || windowPixels.y <= 0) return fit;
  fit.window = windowPixels;
  // A 1080 x 2400 window gives min(1, 1.25) = 1, an offset of (0, 240) and a visible size of 1080
  // x 2400.
  fit.scale = std::min(windowPixels.x / kReference.x, windowPixels.y / kReference.y);
  fit.offset = (windowPixels - kReference * fit.scale) * 0.5f;
  fit.visible = windowPixels / fit.scale;
  return fit;
}

Vec2 CanvasFit::toDrawList(Vec2 p) { return Vec2(p.x + kReference.x * 0.5f, kReference.y * 0.5f - p.y); }

Vec2 CanvasFit::pointerToCanvas(Vec2 pointer) const {
  // Both axes use the width's ratio, because pointer pixels are square and 1080 span the window's
  // width.
  const Vec2 windowPixel = pointer * (window.x / kReference.x);
  const Vec2 d = (windowPixel - offset) / scale;
  return Vec2(d.x - kReference.x * 0.5f, kReference.y * 0.5f - d.y);
}

UiBox elementBox(const GameObject& o) {
  Vec2 size(100.0f), pivot(0.5f);
  if (const UiRect* r = describedComponent<UiRect>(o)) {
    size = xy(r->laidOut ? r->rectSize : r->size);  // until its first layout, as authored
    pivot = xy(r->pivot);
  } else if (const Image* image = describedComponent<Image>(o); image && image->sprite) {
    size = Vec2(image->sprite->width, image->sprite->height);
  }
  const Vec2 min = -pivot * size;
  return UiBox{min, min + size};
}

void layoutCanvas(Canvas& canvas, Vec2 visible) {
  layoutChildren(canvas.transform(), visible, kReference, Vec2(0.5f));
}

const std::vector<Canvas*>& CanvasOrder::of(const Scene& scene) {
  if (scene_ != &scene || version_ != scene.hierarchyVersion()) {
    scene_ = &scene;
    version_ = scene.hierarchyVersion();
    found_.clear();
    // The active objects of this scene that hold one of the few canvases alive, put in the scene's
    // order by a walk that compares each object with those few only.
    holders_.clear();
    for (const Canvas* c : Canvas::all()) {
      const GameObject* o = c->owner();
      // An object with several canvases is listed once, and the walk below takes its first.
      if (o && o->activeInHierarchy() && &o->scene() == &scene && std::find(holders_.begin(), holders_.end(), o) == holders_.end())
        holders_.push_back(o);
    }
    size_t left = holders_.size();
    for (size_t i = 0; i < scene.objectCount() && left > 0; ++i) {
      const GameObject& o = scene.object(i);
      if (std::find(holders_.begin(), holders_.end(), &o) == holders_.end()) continue;
      found_.push_back(describedComponent<Canvas>(o));
      --left;
    }
  }
  // An insertion sort: stable, and it allocates nothing.
  ordered_.assign(found_.begin(), found_.end());
  // Only a strictly smaller sortOrder moves forward, so equal canvases keep their order in found_.
  for (size_t i = 1; i < ordered_.size(); ++i)
    for (size_t k = i; k > 0 && ordered_[k]->sortOrder < ordered_[k - 1]->sortOrder; --k) std::swap(ordered_[k], ordered_[k - 1]);
  return ordered_;
}

Mat4 localMatrix(const Transform& t) {
  // A point is scaled, then rotated, then moved, so an element's own scale does not affect its
  // position.
  return glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) * glm::scale(Mat4(1.0f), t.localScale());
}

}  // namespace bd
