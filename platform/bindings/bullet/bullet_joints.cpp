// Character joints as Bullet six-axis constraints with the three moves locked and the three turns
// limited (steadier than cone-twist ones under the sharp knocks of a ragdoll landing), made once
// both bodies are in the world.
#include <algorithm>

#include "platform/bindings/bullet/bullet_world.h"

namespace bd {

using namespace bullet;

namespace {
// The joint's frame in the world: origin at the anchor, x along the twist axis, y the swing axis.
btTransform jointFrame(const CharacterJoint& j) {
  const Transform& t = j.transform();
  const Vec3 origin = t.transformPoint(j.anchor);
  const Quat r = t.rotation();
  Vec3 x = r * j.axis;
  x = glm::length(x) > 1e-6f ? glm::normalize(x) : Vec3(1, 0, 0);
  Vec3 y = r * j.swingAxis;
  y -= x * glm::dot(x, y);
  if (glm::length(y) < 1e-6f) y = glm::abs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(1, 0, 0) - x * x.x;
  y = glm::normalize(y);
  const Vec3 z = glm::cross(x, y);
  btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  return btTransform(basis, toBt(origin));
}

btTransform objectFrame(const Transform& t) {
  const Pose p = decompose(t.localToWorld());
  return toBt(p.position, p.rotation);
}

// A frame given in an object's frame, seen from its body (which sits at the mass centre).
btTransform inBody(const BodyEntry& b, const btTransform& inObject) {
  return btTransform(btQuaternion::getIdentity(), toBt(-b.centerOfMass)) * inObject;
}
}  // namespace

namespace bullet {
void captureRest(JointEntry& j) {
  j.restConnected = j.joint->connectedBody.get();
  const btTransform own = objectFrame(j.joint->transform());
  j.restInConnected = j.restConnected ? objectFrame(j.restConnected->transform()).inverse() * own : own;
}
}  // namespace bullet

namespace {
// The joint's frame in its own object's frame and, at the rest pose, in the connected object's.
void jointFrames(const JointEntry& j, btTransform& inOwn, btTransform& inConnected) {
  inOwn = objectFrame(j.joint->transform()).inverse() * jointFrame(*j.joint);
  inConnected = j.restInConnected * inOwn;
}
}  // namespace

void BulletPhysics::Impl::buildJoints() {
  for (auto& jp : joints) {
    JointEntry& j = *jp;
    if (j.constraint) continue;
    auto own = bodyOf.find(j.joint->gameObject().getComponent<Rigidbody>());
    if (own == bodyOf.end() || !own->second->inWorld) continue;
    BodyEntry* other = nullptr;
    if (Rigidbody* connected = j.joint->connectedBody.get()) {
      auto it = bodyOf.find(connected);
      if (it == bodyOf.end() || !it->second->inWorld) continue;
      other = it->second;
    }
    // A connected body set after the joint was switched on rests where it is now.
    if (j.joint->connectedBody.get() != j.restConnected) captureRest(j);
    j.a = own->second;
    j.b = other;
    btTransform inOwn, inConnected;
    jointFrames(j, inOwn, inConnected);
    // Without a connected body the joint holds on to Bullet's fixed body, which stands at the origin.
    btRigidBody& second = j.b ? *j.b->body : btTypedConstraint::getFixedBody();
    j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*j.a->body, second, inBody(*j.a, inOwn),
                                                                    j.b ? inBody(*j.b, inConnected) : inConnected);
    // Turns about the frame's x (twist), y (the swing axis) and z axes.
    const float toRad = glm::pi<float>() / 180.0f;
    const btVector3 limit(std::max(0.0f, j.joint->twistLimit) * toRad, std::max(0.0f, j.joint->swing2Limit) * toRad,
                          std::max(0.0f, j.joint->swing1Limit) * toRad);
    j.constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    j.constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    j.constraint->setAngularLowerLimit(-limit);
    j.constraint->setAngularUpperLimit(limit);
    // Pull a stretched joint back together within a few steps after a hard landing.
    for (int axis = 0; axis < 3; ++axis) j.constraint->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    // Limbs joined by a joint never collide with each other.
    world.addConstraint(j.constraint.get(), true);
  }
}

void BulletPhysics::Impl::refitJoints(const BodyEntry& b) {
  for (auto& j : joints) {
    if (!j->constraint || (j->a != &b && j->b != &b)) continue;
    btTransform inOwn, inConnected;
    jointFrames(*j, inOwn, inConnected);
    // A world-fixed joint keeps its second frame in the world.
    j->constraint->setFrames(inBody(*j->a, inOwn), j->b ? inBody(*j->b, inConnected) : inConnected);
  }
}

void BulletPhysics::Impl::releaseJoint(JointEntry& j) {
  if (!j.constraint) return;
  world.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void BulletPhysics::Impl::releaseJoints(const BodyEntry& b) {
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) releaseJoint(*j);
}

}  // namespace bd
