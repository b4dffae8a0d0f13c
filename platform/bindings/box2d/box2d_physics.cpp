// Box2D world of 2D triggers: every volume is a sensor on a dynamic body with no gravity that never
// sleeps, so that Box2D goes on testing overlaps while nothing moves.
#include "platform/bindings/box2d/box2d_physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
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

// Volumes a screen shows at once (a gauge's needle and zones), with room kept for them all.
constexpr size_t kKeptVolumes = 16;

struct Box2DPhysics::Impl {
  b2World world{b2Vec2(0.0f, 0.0f)};
  std::vector<std::unique_ptr<Entry>> entries;  // in the order they joined
  std::vector<std::unique_ptr<Entry>> spares;   // entries kept for the next volumes to join
  std::vector<std::pair<Collider2D*, Collider2D*>> stays;

  Impl();
  void place(Entry& e);
  // The few volumes of a screen are found faster by a walk than through a map.
  Entry* entryOf(const Collider2D* c) const {
    for (const auto& e : entries)
      if (e->collider == c) return e.get();
    return nullptr;
  }
  bool live(const Collider2D* c) const { return entryOf(c) && c->isActiveAndEnabled(); }
};

// A gauge shown in play joins its volumes without allocating: the lists and spare entries have
// their room, and Box2D's own blocks for bodies, fixtures, shapes and contacts are made now by two
// volumes that meet once (the world keeps freed blocks). They go in the reverse of their making, so
// that the broad phase hands out its nodes in the same order as a new world's.
Box2DPhysics::Impl::Impl() {
  entries.reserve(kKeptVolumes);
  spares.reserve(kKeptVolumes);
  stays.reserve(kKeptVolumes * 2);
  for (size_t i = 0; i < kKeptVolumes; ++i) {
    spares.push_back(std::make_unique<Entry>());
    spares.back()->corners.reserve(PolygonCollider2D::kMaxCorners);
  }
  b2Body* bodies[2];
  for (b2Body*& body : bodies) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.gravityScale = 0.0f;
    body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.isSensor = true;
    body->CreateFixture(&fixture);
  }
  world.Step(1.0f / 60.0f, 1, 1);
  world.DestroyBody(bodies[1]);
  world.DestroyBody(bodies[0]);
}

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
  if (impl_->entryOf(&c)) return;
  std::unique_ptr<Entry> e;
  if (impl_->spares.empty()) {
    e = std::make_unique<Entry>();
  } else {
    e = std::move(impl_->spares.back());
    impl_->spares.pop_back();
  }
  e->collider = &c;
  b2BodyDef def;
  def.type = b2_dynamicBody;  // sensors only meet when one side is dynamic
  def.gravityScale = 0.0f;
  def.allowSleep = false;
  e->body = impl_->world.CreateBody(&def);
  impl_->place(*e);
  impl_->entries.push_back(std::move(e));
}

void Box2DPhysics::removeCollider(Collider2D& c) {
  Entry* e = impl_->entryOf(&c);
  if (!e) return;
  impl_->world.DestroyBody(e->body);
  auto& v = impl_->entries;
  const auto at = std::find_if(v.begin(), v.end(), [e](const std::unique_ptr<Entry>& x) { return x.get() == e; });
  // Kept for the next volume, fresh but for the room its corners had.
  if (impl_->spares.size() < kKeptVolumes) {
    std::vector<Vec3> corners = std::move(e->corners);
    corners.clear();
    *e = Entry{};
    e->corners = std::move(corners);
    impl_->spares.push_back(std::move(*at));
  }
  v.erase(at);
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
