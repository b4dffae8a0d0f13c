// 2D colliders: descriptions, joining and leaving the 2D world, and stay delivery.
#include "platform/physics/physics2d.h"

#include <cmath>
#include <exception>

namespace bd {

namespace {
// Null when the engine has no 2D world, and the colliders then join nothing.
Physics2DWorld* worldOf(const Component& c) { return c.engine().module<Physics2DWorld>(); }
}  // namespace

BD_REGISTER(Collider2D)
void Collider2D::describe(Describer<Collider2D>& d) { d.field("offset", &Collider2D::offset).field("isTrigger", &Collider2D::isTrigger); }

void Collider2D::onEnable() {
  if (Physics2DWorld* w = worldOf(*this)) w->addCollider(*this);
}

void Collider2D::onDisable() {
  if (Physics2DWorld* w = worldOf(*this)) w->removeCollider(*this);
}

BD_REGISTER_DERIVED(BoxCollider2D, Collider2D)
void BoxCollider2D::describe(Describer<BoxCollider2D>& d) { d.field("size", &BoxCollider2D::size); }

BD_REGISTER_DERIVED(PolygonCollider2D, Collider2D)
void PolygonCollider2D::describe(Describer<PolygonCollider2D>& d) { d.field("points", &PolygonCollider2D::points); }

// Takes the extents of the corners' bounds, wherever they lie: x from 10 to 30 gives a width of
// 20.
Vec2 PolygonCollider2D::boxSize() const {
  if (points.empty()) return Vec2(0.0f);
  // Both bounds start at a real corner, because starting at zero would stretch the box to the
  // origin.
  Vec2 lo(points[0]), hi(points[0]);
  for (const Vec3& p : points) {
    lo = glm::min(lo, Vec2(p));
    hi = glm::max(hi, Vec2(p));
  }
  return hi - lo;
}

bool PolygonCollider2D::isConvex() const {
  const size_t n = points.size();
  if (n < 3 || n > kMaxCorners) return false;
  float area = 0.0f;
  int turn = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a(points[i]), b(points[(i + 1) % n]), c(points[(i + 2) % n]);
    // The cross product of two successive edges, whose sign tells which way the outline turns at
    // b: (0,0), (2,0), (2,2) gives 2 * 2 - 0 * 0 = 4.
    const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    // Shoelace sum, twice the signed area: a 2 by 2 square adds up to 8 or -8 depending on the
    // winding.
    area += a.x * b.y - b.x * a.y;
    if (std::fabs(cross) < 1e-6f) return false;  // a corner on a straight edge, or a repeated one
    const int sign = cross > 0 ? 1 : -1;
    // Either winding is accepted, but a corner turning against the earlier ones is a dent.
    if (turn != 0 && sign != turn) return false;
    turn = sign;
  }
  return std::fabs(area) > 1e-4f;
}

void Physics2DWorld::deliverStay(Collider2D& self, Collider2D& other) {
  GameObject& target = self.gameObject();
  // By index: a hook may add components.
  for (size_t i = 0; i < target.components().size(); ++i) {
    Component& c = *target.components()[i];
    // Tested for each component in turn, so one disabled by an earlier hook gets no call.
    if (!c.isActiveAndEnabled()) continue;
    try {
      c.onTriggerStay2D(other);
    } catch (const std::exception& e) {
      target.scene().reportHookError(c, "onTriggerStay2D", e);
    }
  }
}

}  // namespace bd
