#pragma once
// 2D trigger volumes on the UI canvas (the multiplier needle and its zones), stepped at the fixed
// 50 Hz by the 2D world module the app installs (bindings/box2d).
//
// A BoxCollider2D takes its place from its object's transform relative to its canvas, in canvas
// pixels: position x and y, the turn about z, the scale; so a tween that swings the needle swings
// its volume, wherever in the world the canvas's object lies. After
// every step, for every pair of overlapping volumes of which at least one is a trigger, each side's
// active, enabled components get onTriggerStay2D with the other collider: once per overlapped
// volume per step, also while nothing moves.
#include <vector>

#include "platform/core/describe.h"
#include "platform/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace bd {

class Collider2D : public Behaviour {
  BD_COMPONENT(Collider2D)
 public:
  static void describe(Describer<Collider2D>& d);
  Vec3 offset{0.0f};  // x, y in the object's local space
  bool isTrigger = false;

  // The rectangle's full size in the object's local space.
  virtual Vec2 boxSize() const = 0;
  // The corners (x, y) of a convex polygon in the object's local space, or null for the rectangle.
  virtual const std::vector<Vec3>* polygon() const { return nullptr; }

  void onEnable() override;
  void onDisable() override;
};

class BoxCollider2D : public Collider2D {
  BD_COMPONENT(BoxCollider2D)
 public:
  static void describe(Describer<BoxCollider2D>& d);
  Vec3 size{100.0f, 100.0f, 0.0f};  // x, y
  Vec2 boxSize() const override { return Vec2(size.x, size.y); }
};

// A convex polygon of 3 to 8 corners (x, y, in any order round it), for volumes a box cannot
// shape, such as the wedges of a dial.
class PolygonCollider2D : public Collider2D {
  BD_COMPONENT(PolygonCollider2D)
 public:
  static void describe(Describer<PolygonCollider2D>& d);
  static constexpr size_t kMaxCorners = 8;
  std::vector<Vec3> points;
  Vec2 boxSize() const override;  // the bounds
  const std::vector<Vec3>* polygon() const override { return &points; }
  // True when the points are 3 to kMaxCorners corners of a convex polygon with an area.
  bool isConvex() const;
};

// The world the 2D colliders join; implemented over a library by a binding.
class Physics2DWorld : public Module {
 public:
  virtual void addCollider(Collider2D& collider) = 0;
  virtual void removeCollider(Collider2D& collider) = 0;

 protected:
  // Calls onTriggerStay2D with `other` on the active, enabled components of self's object; a
  // throwing hook is logged.
  static void deliverStay(Collider2D& self, Collider2D& other);
};

}  // namespace bd
