// The broad-phase pair filter: which Bullet objects may meet at all.
#include "platform/bindings/bullet/bullet_world.h"

namespace bd::bullet {

bool related(const BodyEntry& a, const BodyEntry& b) {
  if (&a == &b) return true;
  const Transform& ta = a.rb->transform();
  const Transform& tb = b.rb->transform();
  return ta.isChildOf(tb) || tb.isChildOf(ta);
}

namespace {
struct Side {
  const BodyEntry* body = nullptr;  // the body it moves with
  bool trigger = false;
  bool dynamic = false;  // a dynamic body's own object
};

Side sideOf(const btCollisionObject* o) {
  Side s;
  if (o->getUserIndex() == static_cast<int>(Owner::Body)) {
    s.body = static_cast<const BodyEntry*>(o->getUserPointer());
    s.dynamic = !s.body->kinematic;
  } else {
    const auto* c = static_cast<const ColliderEntry*>(o->getUserPointer());
    s.body = c->body;
    s.trigger = c->trigger;
  }
  return s;
}

// The object whose fate the Bullet object shares: the body's, or the lone collider's.
const Transform& ownerOf(const btCollisionObject* o) {
  if (o->getUserIndex() == static_cast<int>(Owner::Body)) return static_cast<const BodyEntry*>(o->getUserPointer())->rb->transform();
  return static_cast<const ColliderEntry*>(o->getUserPointer())->collider->transform();
}

// Whether the object, or one above it, goes at the end of this frame.
bool leaving(const Transform& t) {
  for (const Transform* p = &t; p; p = p->parent())
    if (p->gameObject().destroyPending()) return true;
  return false;
}
}  // namespace

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const Side a = sideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Side b = sideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!a.body && !b.body) return false;
  if (a.body && b.body && related(*a.body, *b.body)) return false;
  if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
  // What goes at the end of the frame meets nothing new in its last steps: a level built in the
  // place of the old one would otherwise pair every old limb with the new ground.
  const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  return !leaving(ownerOf(o0)) && !leaving(ownerOf(o1));
}

}  // namespace bd::bullet
