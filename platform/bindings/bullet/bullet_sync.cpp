// Bringing the Bullet world in line with the components before a step, and writing dynamic poses
// back after it.
#include <algorithm>

#include "platform/bindings/bullet/bullet_world.h"

namespace bd {

using namespace bullet;

namespace {
// The body a collider moves with, and the transforms from it up to that body's object.
BodyEntry* resolveBody(const Collider& c, const std::unordered_map<const Rigidbody*, BodyEntry*>& bodyOf,
                       std::vector<const Transform*>& chain) {
  chain.clear();
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    chain.push_back(t);
    if (auto* rb = t->gameObject().getComponent<Rigidbody>()) {
      auto it = bodyOf.find(rb);
      if (it != bodyOf.end()) return it->second;
    }
  }
  return nullptr;
}

bool chainIntact(const ColliderEntry& e) {
  for (size_t i = 0; i + 1 < e.chain.size(); ++i)
    if (e.chain[i]->parent() != e.chain[i + 1]) return false;
  // Without a body the chain ends at the root.
  return e.body || e.chain.back()->parent() == nullptr;
}

// The collider's place in its body's frame, centre included.
btTransform relativeTo(const Pose& body, const ColliderEntry& e) {
  const Pose c = decompose(e.lastWorld);
  const Quat inv = glm::inverse(body.rotation);
  const Quat rotation = inv * c.rotation;
  const Vec3 position = inv * (c.position - body.position) + rotation * (e.center * e.scale);
  return toBt(position, rotation);
}

int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

bool positionFrozen(Rigidbody::Constraints c) {
  return c == Rigidbody::Constraints::FreezePosition || c == Rigidbody::Constraints::FreezeAll;
}
bool rotationFrozen(Rigidbody::Constraints c) {
  return c == Rigidbody::Constraints::FreezeRotation || c == Rigidbody::Constraints::FreezeAll;
}
}  // namespace

// ---- Colliders ------------------------------------------------------------------------------------

void BulletPhysics::Impl::syncColliders() {
  const bool all = reattachAll;
  reattachAll = false;
  // By index: attaching never adds or removes entries.
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderEntry& e = *colliders[i];
    if (!e.needsAttach && (all || !chainIntact(e))) {
      std::vector<const Transform*> chain;
      if (resolveBody(*e.collider, bodyOf, chain) != e.body)
        detach(e);
      else
        e.chain = std::move(chain);
    }
    syncCollider(e);
  }
}

void BulletPhysics::Impl::syncCollider(ColliderEntry& e) {
  Collider& c = *e.collider;
  if (!e.needsAttach && c.isTrigger != e.trigger) detach(e);
  if (e.needsAttach) {
    attach(e);
    return;
  }
  bool reshape = !(c.shape() == e.shape) || c.center != e.center;
  const Mat4 m = c.transform().localToWorld();
  Pose pose;
  const bool moved = m != e.lastWorld;
  if (moved) {
    e.lastWorld = m;
    pose = decompose(m);
    reshape = reshape || pose.scale != e.scale;
  }
  if (reshape) {
    if (!moved) pose = decompose(m);
    e.shape = c.shape();
    e.center = c.center;
    e.scale = pose.scale;
    btCompoundShape* owner = e.object ? e.compound.get() : e.body->compound.get();
    owner->removeChildShape(e.btShape.get());
    e.btShape = makeShape(e.shape, e.scale);
    if (e.object) {
      e.compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(e.center * e.scale)), e.btShape.get());
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(e.object->getBroadphaseHandle(), &dispatcher);
    } else {
      e.body->rebuild = true;
    }
  }
  if (!moved && !reshape) return;
  if (e.object) {
    e.object->setWorldTransform(toBt(pose.position, pose.rotation));
    world.updateSingleAabb(e.object.get());
  } else {
    e.body->membersMoved = true;
  }
}

// ---- Bodies ---------------------------------------------------------------------------------------

void BulletPhysics::Impl::syncBodies() {
  for (auto& b : bodies) syncBody(*b);
}

void BulletPhysics::Impl::syncBody(BodyEntry& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const Mat4 m = rb.transform().localToWorld();
  const Pose pose = decompose(m);
  bool readd = !b.inWorld;
  if (b.rebuild) {
    rebuildCompound(b, pose);
    readd = true;
  } else if (b.membersMoved) {
    placeMembers(b, pose);
  }
  if (!b.settingsApplied || rb.isKinematic != b.kinematic || rb.mass != b.mass || rb.useGravity != b.useGravity ||
      rb.constraints != b.constraints || rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    readd = readd || rb.isKinematic != b.kinematic;
    applySettings(b);
  }
  if (m != b.lastWorld || !b.inWorld) {
    b.lastWorld = m;
    const btTransform t = toBt(pose.position, pose.rotation);
    body.setWorldTransform(t);
    // A kinematic body's velocity comes from the change of its pose; a teleport has none.
    if (!b.kinematic || !b.inWorld) body.setInterpolationWorldTransform(t);
    if (!b.kinematic) body.activate(true);
  }
  Vec3 v;
  if (takeVelocityRequest(rb, v) && !b.kinematic) {
    if (positionFrozen(b.constraints)) v = Vec3(0.0f);
    body.setLinearVelocity(toBt(v));
    body.activate(true);
  }
  if (readd) {
    removeFromWorld(b);
    addToWorld(b);
  }
}

void BulletPhysics::Impl::rebuildCompound(BodyEntry& b, const Pose& bodyPose) {
  removeFromWorld(b);
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  for (size_t i = 0; i < b.colliders.size(); ++i) {
    ColliderEntry& e = *b.colliders[i];
    e.childIndex = static_cast<int>(i);
    compound.addChildShape(relativeTo(bodyPose, e), e.btShape.get());
  }
  b.body->setCollisionShape(b.colliders.empty() ? static_cast<btCollisionShape*>(&placeholder) : &compound);
  b.rebuild = false;
  b.membersMoved = false;
  b.settingsApplied = false;  // the inertia follows the shape
}

void BulletPhysics::Impl::placeMembers(BodyEntry& b, const Pose& bodyPose) {
  for (ColliderEntry* e : b.colliders) b.compound->updateChildTransform(e->childIndex, relativeTo(bodyPose, *e), false);
  b.compound->recalculateLocalAabb();
  if (b.inWorld) world.updateSingleAabb(b.body.get());
  // A collider moved by a script wakes its body, as a moved body does: asleep, it would meet no trigger.
  if (!b.kinematic) b.body->activate(true);
  b.membersMoved = false;
}

void BulletPhysics::Impl::applySettings(BodyEntry& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const bool wasKinematic = b.kinematic;
  b.kinematic = rb.isKinematic;
  b.mass = rb.mass;
  b.useGravity = rb.useGravity;
  b.constraints = rb.constraints;
  b.drag = rb.drag;
  b.angularDrag = rb.angularDrag;
  b.settingsApplied = true;

  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) {
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);  // setMassProps(0) marked it static
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    const float mass = std::max(rb.mass, 1e-3f);
    btVector3 inertia(0, 0, 0);
    body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.setCollisionFlags(flags);
    if (wasKinematic || body.getActivationState() == DISABLE_DEACTIVATION) {
      body.forceActivationState(ACTIVE_TAG);
      body.setDeactivationTime(0);
    }
    body.activate(true);
  }
  body.updateInertiaTensor();

  if (b.useGravity) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(toBt(gravity));
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
  const bool freezeMove = positionFrozen(b.constraints);
  const bool freezeTurn = rotationFrozen(b.constraints);
  body.setLinearFactor(freezeMove ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
  body.setAngularFactor(freezeTurn ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
  if (freezeMove) body.setLinearVelocity(btVector3(0, 0, 0));
  if (freezeTurn) body.setAngularVelocity(btVector3(0, 0, 0));
}

// ---- After the step -------------------------------------------------------------------------------

void BulletPhysics::Impl::writeBack() {
  for (BodyEntry* b : writeOrder) b->depth = depthOf(b->rb->transform());
  // Parents first, so that moving a parent does not move a child that was already placed.
  std::sort(writeOrder.begin(), writeOrder.end(), [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
  for (BodyEntry* b : writeOrder) {
    btRigidBody& body = *b->body;
    reportVelocity(*b->rb, fromBt(body.getLinearVelocity()));
    b->written = b->inWorld && !b->kinematic && body.isActive();
    if (!b->written) continue;
    const btTransform& t = body.getWorldTransform();
    Transform& tr = b->rb->transform();
    tr.setPosition(fromBt(t.getOrigin()));
    tr.setRotation(fromBt(t.getRotation()));
  }
  for (BodyEntry* b : writeOrder)
    if (b->written) b->lastWorld = b->rb->transform().localToWorld();
}

}  // namespace bd
