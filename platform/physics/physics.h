#pragma once
// 3D physics: rigid bodies, colliders, trigger volumes and ragdoll joints, stepped at the engine's
// fixed 50 Hz by the physics world module the app installs (bindings/bullet). Components are plain
// settings that the world reads before every step, so game code just changes them:
//   body.isKinematic = false;   body.constraints = Rigidbody::Constraints::FreezeAll;
//   body.setVelocity(transform().forward() * 3.0f);   capsule.setEnabled(false);
//
// Bodies: a Rigidbody moves its object together with every collider on the object and on its
// descendants, down to the next Rigidbody (a compound body); it turns about the middle of those
// colliders. A kinematic body follows its transform each step; a dynamic one writes its pose back
// to it after each step, and a script that moves its transform teleports it (keeping its speed).
// Colliders with no body are static; moving them moves them. Bodies at rest fall asleep and are
// woken by whatever touches or moves them.
//
// Triggers: a collider with isTrigger reports overlaps instead of pushing. When a pair of colliders,
// at least one a trigger and at least one moving with a body, starts or stops overlapping, both
// sides get onTriggerEnter / onTriggerExit with the other collider as argument: the components of
// the collider's own object and of the object carrying its body. Events are queued during the step
// and delivered after it, to active and enabled components only. A collider that is disabled,
// deactivated or destroyed leaves its pairs without exit events. Colliders of a body and of the
// bodies below it in the hierarchy (a character and its ragdoll limbs) never touch each other.
#include <cstdint>
#include <vector>

#include "platform/core/describe.h"
#include "platform/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace bd {

class Collider;
class CharacterJoint;

class Rigidbody : public Component {
  BD_COMPONENT(Rigidbody)
 public:
  enum class Constraints { None, FreezePosition, FreezeRotation, FreezeAll };
  static void describe(Describer<Rigidbody>& d);

  float mass = 1.0f;
  float drag = 0.0f;          // fraction of the velocity lost per second, 0..1
  float angularDrag = 0.05f;  // the same for spinning
  bool useGravity = true;
  bool isKinematic = false;
  Constraints constraints = Constraints::None;

  // World units per second, as of the last step (or as last set).
  Vec3 velocity() const { return velocity_; }
  // Takes effect at the next step; ignored by kinematic bodies and along frozen axes.
  void setVelocity(const Vec3& v);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  Vec3 velocity_{0.0f};
  bool velocityRequested_ = false;
};

// The shape a collider gives the world, in its object's local units (scale is applied by the world).
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 size{1.0f};      // Box: full extents
  float radius = 0.5f;  // Sphere, Capsule
  float height = 2.0f;  // Capsule: end to end, caps included
  int direction = 1;    // Capsule: axis 0 x, 1 y, 2 z
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Behaviour {
  BD_COMPONENT(Collider)
 public:
  static void describe(Describer<Collider>& d);
  Vec3 center{0.0f};  // in the object's local space
  bool isTrigger = false;

  virtual ColliderShape shape() const = 0;
  // The body this collider moves with: the first Rigidbody on its object or an ancestor.
  Rigidbody* attachedRigidbody() const;

  void onEnable() override;
  void onDisable() override;
};

// A long box collider is built of tiles of at most kBoxTileLength on a side (see the 3D binding);
// a box that would take more than kMaxBoxTiles is refused by content and built of larger tiles.
inline constexpr float kBoxTileLength = 20.0f;
inline constexpr int64_t kMaxBoxTiles = 16384;
// Tiles of a box of this (full) size, counted without overflow: at most kMaxBoxTiles + 1.
int64_t boxTileCount(const Vec3& size);

class BoxCollider : public Collider {
  BD_COMPONENT(BoxCollider)
 public:
  static void describe(Describer<BoxCollider>& d);
  Vec3 size{1.0f};
  ColliderShape shape() const override;
};

class SphereCollider : public Collider {
  BD_COMPONENT(SphereCollider)
 public:
  static void describe(Describer<SphereCollider>& d);
  float radius = 0.5f;
  ColliderShape shape() const override;
};

class CapsuleCollider : public Collider {
  BD_COMPONENT(CapsuleCollider)
 public:
  static void describe(Describer<CapsuleCollider>& d);
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // 0 x, 1 y, 2 z
  ColliderShape shape() const override;
};

// A ball-and-socket joint with turn limits between the Rigidbody on its own object and
// connectedBody (none: a fixed point in the world), for ragdoll limbs. The pose the two objects
// have when the joint is switched on (for a template: as it was built; for a connectedBody set
// later, at the next step) is the joint's rest; the limits count from there.
class CharacterJoint : public Component {
  BD_COMPONENT(CharacterJoint)
 public:
  static void describe(Describer<CharacterJoint>& d);
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0.0f};             // in the object's local space
  Vec3 axis{1.0f, 0.0f, 0.0f};   // twist axis, local: along the limb
  Vec3 swingAxis{0.0f, 1.0f, 0.0f};
  float twistLimit = 30.0f;      // degrees either way around axis
  float swing1Limit = 40.0f;     // degrees either way around axis x swingAxis (a knee's bend)
  float swing2Limit = 40.0f;     // degrees either way around swingAxis; keep it under 90

  void onEnable() override;
  void onDisable() override;
};

// The world the components join; implemented over a physics library by a binding. Steps run at the
// engine's fixed step (Module::fixedStep).
class PhysicsWorld : public Module {
 public:
  Vec3 gravity{0.0f, -9.81f, 0.0f};

  virtual void addBody(Rigidbody& body) = 0;
  virtual void removeBody(Rigidbody& body) = 0;
  virtual void addCollider(Collider& collider) = 0;
  virtual void removeCollider(Collider& collider) = 0;
  virtual void addJoint(CharacterJoint& joint) = 0;
  virtual void removeJoint(CharacterJoint& joint) = 0;
  // Makes ready now what the bodies, colliders and joints below root (switched off ones too) need
  // to join the world, and keeps it for them while they are switched off, so that switching them on
  // in play (a look, a ragdoll) allocates nothing. Each call replaces what the last one made ready.
  virtual void prepare(GameObject& /*root*/) {}
  // Readies, already touched, the memory that colliders like those below instance take, for the
  // next instance of its kind: a level is built while the old one still lives, so the new level's
  // ground would otherwise fault fresh pages in during its build frame.
  virtual void keepRoomFor(GameObject& /*instance*/) {}
  // Makes now what the largest box collider of an instance of t, placed at the template's own pose,
  // would make as it joins (a level's ground's tiles), so that the frame that builds the instance
  // does not: the next level is read while the win screen shows, long before NEXT is pressed.
  virtual void makeAheadFor(const Template& /*t*/) {}

 protected:
  // The velocity game code asked for since the last step, if any (the request is consumed).
  static bool takeVelocityRequest(Rigidbody& body, Vec3& velocity);
  static void reportVelocity(Rigidbody& body, const Vec3& velocity) { body.velocity_ = velocity; }
  // Calls onTriggerEnter (or onTriggerExit) with `other` on the active, enabled components of
  // self's object and of selfBody's object (when that is another one); a throwing hook is logged.
  static void deliverTrigger(Collider& self, Rigidbody* selfBody, Collider& other, bool enter);
};

}  // namespace bd
