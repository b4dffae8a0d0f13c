// Trigger overlaps read from the contact manifolds after a step, and their enter/exit events.
#include <algorithm>
#include <functional>

#include "platform/bindings/bullet/bullet_world.h"

namespace bd {

using namespace bullet;

namespace {
struct Hit {
  Collider* collider = nullptr;
  Rigidbody* body = nullptr;
  bool trigger = false;
};

// The moving side first: a solid before a trigger, a body before a static volume.
bool before(const Hit& x, const Hit& y) {
  if (x.trigger != y.trigger) return !x.trigger;
  if ((x.body != nullptr) != (y.body != nullptr)) return x.body != nullptr;
  return std::less<const Collider*>()(x.collider, y.collider);
}

// The collider behind one side of a contact point (a body's child shape by index).
Hit hitOf(const btCollisionObject* o, int childIndex) {
  Hit h;
  if (o->getUserIndex() == static_cast<int>(Owner::Body)) {
    const auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
    if (childIndex < 0 || childIndex >= static_cast<int>(b->colliders.size())) return h;
    h.collider = b->colliders[static_cast<size_t>(childIndex)]->collider;
    h.body = b->rb;
  } else {
    const auto* c = static_cast<const ColliderEntry*>(o->getUserPointer());
    h.collider = c->collider;
    h.body = c->body ? c->body->rb : nullptr;
    h.trigger = c->trigger;
  }
  return h;
}

bool isTriggerObject(const btCollisionObject* o) {
  return o->getUserIndex() == static_cast<int>(Owner::Standalone) && static_cast<const ColliderEntry*>(o->getUserPointer())->trigger;
}

bool contains(const std::vector<TriggerPair>& v, const TriggerPair& p) { return std::find(v.begin(), v.end(), p) != v.end(); }
}  // namespace

void BulletPhysics::Impl::findPairs() {
  current.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!isTriggerObject(o0) && !isTriggerObject(o1)) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Boxes meet a little before the shapes do; only real overlap counts.
      if (pt.getDistance() > 0.0f) continue;
      Hit a = hitOf(o0, pt.m_index0);
      Hit b = hitOf(o1, pt.m_index1);
      if (!a.collider || !b.collider) continue;
      // One order per pair, whatever order the manifold has.
      if (before(b, a)) std::swap(a, b);
      const TriggerPair pair{a.collider, b.collider, a.body, b.body};
      if (!contains(current, pair)) current.push_back(pair);
    }
  }
  entered.clear();
  exited.clear();
  for (const TriggerPair& p : pairs)
    if (!contains(current, p)) exited.push_back(p);
  for (const TriggerPair& p : current)
    if (!contains(pairs, p)) entered.push_back(p);
  pairs.swap(current);
}

bool BulletPhysics::Impl::live(const Collider* c) const { return colliderOf.count(c) && c->isActiveAndEnabled(); }

void BulletPhysics::Impl::deliverEvents() {
  // Hooks may switch colliders off or destroy objects: each event checks both sides again.
  auto deliver = [this](const std::vector<TriggerPair>& events, bool enter) {
    for (const TriggerPair& p : events) {
      if (!live(p.a) || !live(p.b)) continue;
      deliverTrigger(*p.a, p.bodyA, *p.b, enter);
      if (!live(p.a) || !live(p.b)) continue;
      deliverTrigger(*p.b, p.bodyB, *p.a, enter);
    }
  };
  deliver(exited, false);
  deliver(entered, true);
}

void BulletPhysics::Impl::forgetPairs(const Collider* c) {
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [c](const TriggerPair& p) { return p.a == c || p.b == c; }), pairs.end());
}

void BulletPhysics::Impl::forgetPairsOfBody(const Rigidbody* rb) {
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [rb](const TriggerPair& p) { return p.bodyA == rb || p.bodyB == rb; }),
              pairs.end());
}

}  // namespace bd
