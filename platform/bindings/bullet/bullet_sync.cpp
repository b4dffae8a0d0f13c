// Bringing the Bullet world in line with the components before a step, and writing dynamic poses
// back after it.
#include <algorithm>

#include "platform/bindings/bullet/bullet_world.h"

namespace bd {

using namespace bullet;

namespace {
// The body a collider moves with, and the transforms from it up to that body's object.
BodyEntry* resolveBody(const Collider& c, const EntryMap<Rigidbody, BodyEntry>& bodyOf,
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
  const Transform* const* chain = e.chain.data();
  const size_t n = e.chain.size();
  for (size_t i = 0; i + 1 < n; ++i)
    if (chain[i]->parent() != chain[i + 1]) return false;
  // Without a body the chain ends at the root.
  return e.body || chain[n - 1]->parent() == nullptr;
}

// The collider's centre in its body object's frame (world units, the object's rotation).
Vec3 offsetIn(const Pose& object, const ColliderEntry& e, Quat& rotation) {
  const Pose c = decompose(e.lastWorld);
  const Quat inv = glm::inverse(object.rotation);
  rotation = inv * c.rotation;
  return inv * (c.position - object.position) + rotation * (e.center * e.scale);
}

// The collider's place in its Bullet body, which sits at the mass centre.
btTransform relativeTo(const Pose& object, const ColliderEntry& e, const Vec3& centerOfMass) {
  Quat rotation;
  const Vec3 position = offsetIn(object, e, rotation) - centerOfMass;
  return toBt(position, rotation);
}

// The colliders' centres weighted by the room their shapes take (density is the same throughout).
Vec3 massCentre(const Pose& object, const std::vector<ColliderEntry*>& colliders) {
  Vec3 sum(0.0f);
  float total = 0.0f;
  for (const ColliderEntry* e : colliders) {
    btVector3 lo, hi;
    e->btShape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 extent = hi - lo;
    const float room = std::max(1e-9f, static_cast<float>(extent.x() * extent.y() * extent.z()));
    Quat rotation;
    sum += offsetIn(object, *e, rotation) * room;
    total += room;
  }
  return total > 0.0f ? sum / total : Vec3(0.0f);
}

// Continuous collision for fast small bodies: a sweep once a step moves it more than half its
// thinnest side, so a falling limb cannot pass through a thin floor.
void fitMotionClamp(btRigidBody& body) {
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 half = (hi - lo) * 0.5f;
  const float thinnest = static_cast<float>(std::min({half.x(), half.y(), half.z()}));
  body.setCcdMotionThreshold(thinnest);
  body.setCcdSweptSphereRadius(thinnest * 0.8f);
}

bool sameScale(const Vec3& a, const Vec3& b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::abs(b) * 1e-4f + 1e-6f)); }

// Whether the collider's place within its body's object changed since last asked: the local
// poses from the collider's object up to (not including) the body's object.
bool placeChanged(ColliderEntry& e) {
  Mat4 within(1.0f);
  const Transform* const* chain = e.chain.data();
  for (size_t i = 0; i + 1 < e.chain.size(); ++i) {
    const Transform& t = *chain[i];
    within = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) * glm::scale(Mat4(1.0f), t.localScale()) *
             within;
  }
  if (within == e.placeInBody) return false;
  e.placeInBody = within;
  return true;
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
      // Copied into the kept chain, whose room is usually enough: a body coming or going makes
      // every collider look again.
      if (resolveBody(*e.collider, bodyOf, chainScratch) != e.body)
        detach(e);
      else
        e.chain.assign(chainScratch);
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
  if (m == e.lastWorld && !reshape) return;
  e.lastWorld = m;
  const Pose pose = decompose(m);
  // A turning body reads back scales a rounding off its own.
  reshape = reshape || !sameScale(pose.scale, e.scale);
  if (reshape) {
    e.shape = c.shape();
    e.center = c.center;
    e.scale = pose.scale;
    const btTransform place(btQuaternion::getIdentity(), toBt(e.center * e.scale));
    if (e.object && resizeBoxInPlace(*e.btShape, e.shape, e.scale)) {
      // A box scaled by a tween keeps its shape and its pairs from step to step.
      e.compound->updateChildTransform(0, place, true);
    } else {
      btCompoundShape* owner = e.object ? e.compound.get() : e.body->compound.get();
      owner->removeChildShape(e.btShape.get());
      e.btShape = makeShape(e.shape, e.scale);
      if (e.object) {
        e.compound->addChildShape(place, e.btShape.get());
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(e.object->getBroadphaseHandle(), &dispatcher);
      } else {
        e.body->rebuild = true;
      }
    }
  }
  if (e.object) {
    e.object->setWorldTransform(toBt(pose.position, pose.rotation));
    world.updateSingleAabb(e.object.get());
  } else if (placeChanged(e)) {
    // Moving with its body is no move; a script moving the collider's object within the body is.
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
    const btTransform t = bodyFrame(pose, b.centerOfMass);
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
  const Vec3 oldCenter = b.centerOfMass;
  b.centerOfMass = massCentre(bodyPose, b.colliders);
  for (size_t i = 0; i < b.colliders.size(); ++i) {
    ColliderEntry& e = *b.colliders[i];
    e.childIndex = static_cast<int>(i);
    compound.addChildShape(relativeTo(bodyPose, e, b.centerOfMass), e.btShape.get());
  }
  b.body->setCollisionShape(b.colliders.empty() ? static_cast<btCollisionShape*>(&placeholder) : &compound);
  fitMotionClamp(*b.body);
  b.rebuild = false;
  b.membersMoved = false;
  b.settingsApplied = false;  // the inertia follows the shape
  if (b.centerOfMass != oldCenter) refitJoints(b);
}

void BulletPhysics::Impl::placeMembers(BodyEntry& b, const Pose& bodyPose) {
  for (ColliderEntry* e : b.colliders)
    b.compound->updateChildTransform(e->childIndex, relativeTo(bodyPose, *e, b.centerOfMass), false);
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
  // Jointed limbs lying on the ground keep a slight wobble of their turn: let it count as still.
  body.setSleepingThresholds(0.8f, 2.5f);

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
    const Quat rotation = fromBt(t.getRotation());
    Transform& tr = b->rb->transform();
    tr.setPosition(fromBt(t.getOrigin()) - rotation * b->centerOfMass);
    tr.setRotation(rotation);
  }
  for (BodyEntry* b : writeOrder)
    if (b->written) b->lastWorld = b->rb->transform().localToWorld();
}

}  // namespace bd
