// 3D physics components: their descriptions, joining and leaving the world, and trigger delivery.
#include "platform/physics/physics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace bd {

namespace {
// Null when the engine has no physics world; the components then enable and disable without
// joining anything.
PhysicsWorld* worldOf(const Component& c) { return c.engine().module<PhysicsWorld>(); }

// Writes one record for each side of a pair, however many components receive the hook.
void traceTrigger(Collider& self, Collider& other, bool enter) {
  Trace& trace = self.engine().trace();
  if (!trace.enabled()) return;
  trace.record("trigger", {{"event", enter ? "enter" : "exit"}, {"object", self.gameObject().name()}, {"other", other.gameObject().name()}});
}

void callTriggerHook(GameObject& target, Collider& other, bool enter) {
  // By index: a hook may add components.
  for (size_t i = 0; i < target.components().size(); ++i) {
    Component& c = *target.components()[i];
    // Tested just before each call, so a component that an earlier hook in this loop switched off
    // is skipped.
    if (!c.isActiveAndEnabled()) continue;
    try {
      if (enter)
        c.onTriggerEnter(other);
      else
        c.onTriggerExit(other);
    } catch (const std::exception& e) {
      // Reporting here lets the loop go on, so one throwing hook does not keep the event from the
      // components after it.
      target.scene().reportHookError(c, enter ? "onTriggerEnter" : "onTriggerExit", e);
    }
  }
}
}  // namespace

// ---- Rigidbody ------------------------------------------------------------------------------------

BD_REGISTER(Rigidbody)
void Rigidbody::describe(Describer<Rigidbody>& d) {
  d.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("constraints", &Rigidbody::constraints, {"None", "FreezePosition", "FreezeRotation", "FreezeAll"})
      .state("velocity", &Rigidbody::velocity_);
}

// velocity() returns the new value at once, while the flag tells the world that it is a request
// and not its own report. Of several calls between two steps, the last one wins.
void Rigidbody::setVelocity(const Vec3& v) {
  velocity_ = v;
  velocityRequested_ = true;
}

void Rigidbody::onEnable() {
  if (PhysicsWorld* w = worldOf(*this)) w->addBody(*this);
}

void Rigidbody::onDisable() {
  if (PhysicsWorld* w = worldOf(*this)) w->removeBody(*this);
}

// ---- Colliders ------------------------------------------------------------------------------------

BD_REGISTER(Collider)
void Collider::describe(Describer<Collider>& d) { d.field("center", &Collider::center).field("isTrigger", &Collider::isTrigger); }

// Walks from the collider's own object up to the root, so the nearest body wins: a limb with its
// own Rigidbody takes its colliders away from the character's body above it. Returns null for a
// static collider.
Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (auto* body = t->gameObject().getComponent<Rigidbody>()) return body;
  return nullptr;
}

// Shared by the box, sphere and capsule colliders: the world receives the base type and learns the
// form through shape().
void Collider::onEnable() {
  if (PhysicsWorld* w = worldOf(*this)) w->addCollider(*this);
}

void Collider::onDisable() {
  if (PhysicsWorld* w = worldOf(*this)) w->removeCollider(*this);
}

BD_REGISTER_DERIVED(BoxCollider, Collider)
int64_t boxTileCount(const Vec3& size) {
  // Multiplies the tiles needed along each axis: a size of 100, 1, 45 takes 5 * 1 * 3 = 15.
  int64_t count = 1;
  for (int i = 0; i < 3; ++i) {
    // The absolute value makes a mirrored, negative extent count like a positive one.
    const double along = std::ceil(std::fabs(static_cast<double>(size[i])) / kBoxTileLength);
    // NaN and sizes past the cap count as past the cap.
    if (!(along <= static_cast<double>(kMaxBoxTiles))) return kMaxBoxTiles + 1;
    // A zero extent rounds up to 0 tiles, yet a flat box still needs one layer; without the
    // minimum of 1 the whole product would be 0.
    count *= std::max<int64_t>(1, static_cast<int64_t>(along));
    // Checking after every axis keeps the product small: it enters each round at no more than
    // 16384 and is multiplied by no more than 16384, far inside 64 bits.
    if (count > kMaxBoxTiles) return kMaxBoxTiles + 1;
  }
  return count;
}

namespace {
// The limit itself is accepted: 2560 by 1 by 2560 gives 128 * 1 * 128 = 16384 tiles, while 2561 in
// place of one 2560 gives 129 * 128 = 16512 and a message.
std::string boxSizeProblem(const Vec3& size) {
  if (boxTileCount(size) <= kMaxBoxTiles) return "";
  return "a box collider of size [" + fmt::format("{:g}, {:g}, {:g}", size.x, size.y, size.z) + "] would take more than " +
         std::to_string(kMaxBoxTiles) + " tiles of " + fmt::format("{:g}", kBoxTileLength) + " m";
}
}  // namespace

void BoxCollider::describe(Describer<BoxCollider>& d) { d.field("size", &BoxCollider::size).check(&boxSizeProblem); }
ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.size = size;
  return s;
}

BD_REGISTER_DERIVED(SphereCollider, Collider)
void SphereCollider::describe(Describer<SphereCollider>& d) { d.field("radius", &SphereCollider::radius); }
ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.radius = radius;
  return s;
}

BD_REGISTER_DERIVED(CapsuleCollider, Collider)
void CapsuleCollider::describe(Describer<CapsuleCollider>& d) {
  d.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height).field("direction", &CapsuleCollider::direction);
}
// Copies the current settings on each call, so a changed radius, height or direction shows in the
// next shape, which the world can compare with an earlier one through operator==.
ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

// ---- Joints ---------------------------------------------------------------------------------------

BD_REGISTER(CharacterJoint)
void CharacterJoint::describe(Describer<CharacterJoint>& d) {
  d.field("connectedBody", &CharacterJoint::connectedBody)
      .field("anchor", &CharacterJoint::anchor)
      .field("axis", &CharacterJoint::axis)
      .field("swingAxis", &CharacterJoint::swingAxis)
      .field("twistLimit", &CharacterJoint::twistLimit)
      .field("swing1Limit", &CharacterJoint::swing1Limit)
      .field("swing2Limit", &CharacterJoint::swing2Limit);
}

// connectedBody is not examined here, so a joint joins the world even while it is still unset.
void CharacterJoint::onEnable() {
  if (PhysicsWorld* w = worldOf(*this)) w->addJoint(*this);
}

void CharacterJoint::onDisable() {
  if (PhysicsWorld* w = worldOf(*this)) w->removeJoint(*this);
}

// ---- World ----------------------------------------------------------------------------------------

bool PhysicsWorld::takeVelocityRequest(Rigidbody& body, Vec3& velocity) {
  // On false the caller's velocity is left untouched. Clearing the flag makes each request count
  // once; otherwise the same velocity would be imposed again at every later step.
  if (!body.velocityRequested_) return false;
  body.velocityRequested_ = false;
  velocity = body.velocity_;
  return true;
}

// Serves one side of the pair only, so telling both sides takes a second call with the roles
// swapped.
void PhysicsWorld::deliverTrigger(Collider& self, Rigidbody* selfBody, Collider& other, bool enter) {
  traceTrigger(self, other, enter);
  callTriggerHook(self.gameObject(), other, enter);
  // With the body on the collider's own object, a second pass would call the same hooks twice.
  if (selfBody && &selfBody->gameObject() != &self.gameObject()) callTriggerHook(selfBody->gameObject(), other, enter);
}

}  // namespace bd
