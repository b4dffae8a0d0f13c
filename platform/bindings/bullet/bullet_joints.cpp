// Character joints as Bullet cone-twist constraints, made once both bodies are in the world.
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
    j.a = own->second;
    j.b = other;
    const btTransform frame = jointFrame(*j.joint);
    const btTransform inA = j.a->body->getWorldTransform().inverse() * frame;
    if (j.b) {
      const btTransform inB = j.b->body->getWorldTransform().inverse() * frame;
      j.constraint = std::make_unique<btConeTwistConstraint>(*j.a->body, *j.b->body, inA, inB);
    } else {
      j.constraint = std::make_unique<btConeTwistConstraint>(*j.a->body, inA);
    }
    const float toRad = glm::pi<float>() / 180.0f;
    j.constraint->setLimit(std::max(0.0f, j.joint->swing1Limit) * toRad, std::max(0.0f, j.joint->swing2Limit) * toRad,
                           std::max(0.0f, j.joint->twistLimit) * toRad);
    world.addConstraint(j.constraint.get(), true);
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
