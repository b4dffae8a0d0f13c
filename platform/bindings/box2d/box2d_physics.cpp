// Box2D world of 2D triggers: every volume is a sensor on a dynamic body with no gravity that never
// sleeps, so that Box2D goes on testing overlaps while nothing moves.
#include "platform/bindings/box2d/box2d_physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace bd {

namespace {
// Canvas pixels per Box2D unit: keeps canvas-sized volumes in the range Box2D is tuned for.
constexpr float kPixelsPerUnit = 100.0f;

// The volume's place in the space its canvas draws it in: a canvas inside a level lying somewhere
// in the world still draws from its own origin.
Mat4 canvasSpace(const Transform& t) {
  for (const Transform* p = &t; p; p = p->parent())
    if (p->gameObject().getComponent<Canvas>()) return p->worldToLocal() * t.localToWorld();
  return t.localToWorld();
}

struct Entry {
  Collider2D* collider = nullptr;
  b2Body* body = nullptr;
  b2Fixture* fixture = nullptr;
  Mat4 lastWorld{0.0f};
  Vec2 size{0.0f};
  Vec2 offset{0.0f};
  Vec2 scale{0.0f};
  std::vector<Vec3> corners;  // the polygon the fixture was built from (polygons only)
  bool refused = false;       // a polygon that is not convex: no fixture, said once
};

bool sameCorners(const std::vector<Vec3>* polygon, const std::vector<Vec3>& built) {
  return !polygon || *polygon == built;
}
}  // namespace

struct Box2DPhysics::Impl {
  b2World world{b2Vec2(0.0f, 0.0f)};
  std::vector<std::unique_ptr<Entry>> entries;
  std::unordered_map<const Collider2D*, Entry*> entryOf;
  std::vector<std::pair<Collider2D*, Collider2D*>> stays;

  void place(Entry& e);
  bool live(const Collider2D* c) const { return entryOf.count(c) && c->isActiveAndEnabled(); }
};

void Box2DPhysics::Impl::place(Entry& e) {
  const Collider2D& c = *e.collider;
  const Mat4 m = canvasSpace(c.transform());
  const Vec2 size = c.boxSize();
  const Vec2 offset(c.offset.x, c.offset.y);
  const std::vector<Vec3>* polygon = c.polygon();
  const bool shapeKept = (e.fixture || e.refused) && size == e.size && offset == e.offset && sameCorners(polygon, e.corners);
  if (shapeKept && m == e.lastWorld) return;
  e.lastWorld = m;
  const Vec2 scale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])));
  // The turn about z: where the object's x axis points in the canvas.
  const float angle = std::atan2(m[0].y, m[0].x);
  if (!shapeKept || scale != e.scale) {
    e.size = size;
    e.offset = offset;
    e.scale = scale;
    if (e.fixture) e.body->DestroyFixture(e.fixture);
    e.fixture = nullptr;
    b2PolygonShape box;
    if (polygon) {
      e.corners = *polygon;
      e.refused = !static_cast<const PolygonCollider2D&>(c).isConvex();
      if (e.refused) {
        logLine("PolygonCollider2D on '" + c.gameObject().name() + "': its points must be 3 to 8 corners of a convex polygon; it has no volume");
        return;
      }
      b2Vec2 corners[PolygonCollider2D::kMaxCorners];
      for (size_t i = 0; i < polygon->size(); ++i)
        corners[i] = b2Vec2(((*polygon)[i].x + offset.x) * scale.x / kPixelsPerUnit, ((*polygon)[i].y + offset.y) * scale.y / kPixelsPerUnit);
      box.Set(corners, static_cast<int32>(polygon->size()));
    } else {
      constexpr float kMinHalf = 0.001f;
      box.SetAsBox(std::max(kMinHalf, std::abs(size.x * scale.x) * 0.5f / kPixelsPerUnit),
                   std::max(kMinHalf, std::abs(size.y * scale.y) * 0.5f / kPixelsPerUnit),
                   b2Vec2(offset.x * scale.x / kPixelsPerUnit, offset.y * scale.y / kPixelsPerUnit), 0.0f);
    }
    b2FixtureDef def;
    def.shape = &box;
    def.isSensor = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&e);
    e.fixture = e.body->CreateFixture(&def);
  }
  e.body->SetTransform(b2Vec2(m[3].x / kPixelsPerUnit, m[3].y / kPixelsPerUnit), angle);
}

Box2DPhysics::Box2DPhysics() : impl_(std::make_unique<Impl>()) {}
Box2DPhysics::~Box2DPhysics() = default;

void Box2DPhysics::addCollider(Collider2D& c) {
  if (impl_->entryOf.count(&c)) return;
  auto e = std::make_unique<Entry>();
  e->collider = &c;
  b2BodyDef def;
  def.type = b2_dynamicBody;  // sensors only meet when one side is dynamic
  def.gravityScale = 0.0f;
  def.allowSleep = false;
  e->body = impl_->world.CreateBody(&def);
  impl_->place(*e);
  impl_->entryOf[&c] = e.get();
  impl_->entries.push_back(std::move(e));
}

void Box2DPhysics::removeCollider(Collider2D& c) {
  auto it = impl_->entryOf.find(&c);
  if (it == impl_->entryOf.end()) return;
  Entry* e = it->second;
  impl_->world.DestroyBody(e->body);
  impl_->entryOf.erase(it);
  auto& v = impl_->entries;
  v.erase(std::remove_if(v.begin(), v.end(), [e](const std::unique_ptr<Entry>& x) { return x.get() == e; }), v.end());
}

void Box2DPhysics::fixedStep(Engine&, float dt) {
  Impl& w = *impl_;
  for (auto& e : w.entries) {
    w.place(*e);
    // Nothing pushes a sensor, but keep any drift out.
    e->body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    e->body->SetAngularVelocity(0.0f);
  }
  w.world.Step(dt, 1, 1);
  w.stays.clear();
  for (b2Contact* c = w.world.GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    auto* a = reinterpret_cast<Entry*>(c->GetFixtureA()->GetUserData().pointer);
    auto* b = reinterpret_cast<Entry*>(c->GetFixtureB()->GetUserData().pointer);
    if (!a->collider->isTrigger && !b->collider->isTrigger) continue;
    w.stays.emplace_back(a->collider, b->collider);
  }
  // Hooks may switch volumes off: each report checks both sides again.
  for (auto& [a, b] : w.stays) {
    if (!w.live(a) || !w.live(b)) continue;
    deliverStay(*a, *b);
    if (!w.live(a) || !w.live(b)) continue;
    deliverStay(*b, *a);
  }
}

size_t Box2DPhysics::colliderCount() const { return impl_->entries.size(); }

}  // namespace bd
