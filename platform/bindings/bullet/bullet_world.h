#pragma once
// Inside the Bullet binding: the entries that mirror components in the Bullet world. Only the
// binding's own files include this.
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/bindings/bullet/bullet_entry_store.h"
#include "platform/physics/physics.h"

namespace bd::bullet {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A world matrix taken apart (no shear assumed; scale as magnitudes).
struct Pose {
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1.0f};
};
Pose decompose(const Mat4& world);
btTransform toBt(const Vec3& position, const Quat& rotation);

// The shape in world units for an object of the given (lossy) scale.
std::unique_ptr<btCollisionShape> makeShape(const ColliderShape& shape, const Vec3& scale);
// Keeps room, already touched, for a tiled box about the size of this one (nothing for other
// shapes): the next one made takes it instead of fresh memory.
void keepRoomLike(const btCollisionShape& shape);
// Makes now the tiles of the box that a collider of this shape at this scale is built of (a level's
// ground, before the frame that builds it): the next box of exactly that size takes them instead of
// making its own. Their child list, or null for a shape that has no tiles. Tiles made ahead again
// for another size replace those.
const btCompoundShapeChild* makeTilesAhead(const ColliderShape& shape, const Vec3& scale);
// The child list of the tiles made ahead that no box has taken yet (null when none).
const btCompoundShapeChild* tilesMadeAhead();
// Ends the tiles made ahead that no box took.
void dropTilesMadeAhead();
// A plain box shape that is still a plain box at its new size takes that size in place, so that
// what holds it (its compound, the pairs it is in) stays as it is. False when it cannot.
bool resizeBoxInPlace(btCollisionShape& shape, const ColliderShape& s, const Vec3& scale);

struct BodyEntry;

// The transforms from a collider's object up to its body's object (or the root). A level's
// colliders sit a few objects deep, so their chains are kept inline and joining the world
// allocates nothing; a deeper one is kept whole in the heap.
class TransformChain {
 public:
  void clear() {
    size_ = 0;
    deeper_.clear();
  }
  void push_back(const Transform* t) {
    if (size_ < kInline) {
      inline_[size_++] = t;
      return;
    }
    if (size_ == kInline) deeper_.assign(inline_.begin(), inline_.end());
    deeper_.push_back(t);
    ++size_;
  }
  void assign(const std::vector<const Transform*>& from) {
    clear();
    for (const Transform* t : from) push_back(t);
  }
  size_t size() const { return size_; }
  // The transforms in order, from the collider's own.
  const Transform* const* data() const { return size_ <= kInline ? inline_.data() : deeper_.data(); }

 private:
  static constexpr size_t kInline = 12;
  std::array<const Transform*, kInline> inline_{};
  std::vector<const Transform*> deeper_;
  size_t size_ = 0;
};

// Kinds of what a Bullet collision object's user pointer refers to.
enum class Owner { Standalone = 1, Body = 2 };

struct ColliderEntry {
  Collider* collider = nullptr;
  BodyEntry* body = nullptr;  // the body it moves with; null for static colliders
  // A change of any parent along it means the collider may have moved to another body.
  TransformChain chain;
  bool needsAttach = true;

  // What the Bullet shape was built from.
  ColliderShape shape;
  Vec3 center{0.0f};
  Vec3 scale{1.0f};
  bool trigger = false;
  std::unique_ptr<btCollisionShape> btShape;

  // Triggers and colliders without a body have an object of their own.
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionObject> object;
  Mat4 lastWorld{0.0f};
  Mat4 placeInBody{1.0f};  // its object's pose in its body's object, as last placed
  int childIndex = -1;     // in the body's compound, for a solid collider of a body
  bool ready = false;      // made ready for its collider (see EntryStore)

  bool standalone() const { return static_cast<bool>(object); }
};

// A body carries a collider or a few (a ragdoll's limb, a crate): room for them is made as it joins.
inline constexpr size_t kCollidersPerBody = 4;

struct BodyEntry {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> colliders;  // the compound's children, in order (room for kCollidersPerBody)
  bool rebuild = true;                    // the compound's children changed
  bool settingsApplied = false;
  bool membersMoved = false;  // a collider on a child object moved relative to the body
  bool written = false;       // its pose was written back after this step
  bool inWorld = false;
  bool ready = false;         // made ready for its body (see EntryStore)

  // The settings last applied.
  float mass = -1.0f;
  float drag = -1.0f;
  float angularDrag = -1.0f;
  bool useGravity = true;
  bool kinematic = false;
  Rigidbody::Constraints constraints = Rigidbody::Constraints::None;

  Mat4 lastWorld{0.0f};  // the object's world matrix as last read or written
  int depth = 0;         // of its object in the hierarchy, for writing parents before children
  // Where the colliders' mass centre lies in the object's frame (world units, object rotation):
  // the Bullet body sits there, so that a limb hanging below its joint swings about its middle.
  Vec3 centerOfMass{0.0f};
};

// The Bullet body's frame for an object at `object` whose mass centre is `centerOfMass`.
btTransform bodyFrame(const Pose& object, const Vec3& centerOfMass);

struct JointEntry {
  CharacterJoint* joint = nullptr;
  // The joint object's frame in the connected object's (or the world's), taken when the joint was
  // switched on, or when its connected body was first set: that pose is the joint's rest.
  btTransform restInConnected = btTransform::getIdentity();
  const Rigidbody* restConnected = nullptr;
  BodyEntry* a = nullptr;
  BodyEntry* b = nullptr;  // null: fixed to the world
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  bool ready = false;  // made ready for its joint (see EntryStore)
};

// An entry as new, keeping what it has room for.
inline void renew(BodyEntry& e) {
  std::vector<ColliderEntry*> colliders = std::move(e.colliders);
  colliders.clear();
  e = BodyEntry{};
  e.colliders = std::move(colliders);
}
inline void renew(ColliderEntry& e) { e = ColliderEntry{}; }
inline void renew(JointEntry& e) { e = JointEntry{}; }
// Takes the joint's rest frames from where its objects are now.
void captureRest(JointEntry& j);

// Two colliders that overlap, at least one a trigger, with the bodies they move with.
struct TriggerPair {
  Collider* a = nullptr;
  Collider* b = nullptr;
  Rigidbody* bodyA = nullptr;
  Rigidbody* bodyB = nullptr;
  bool operator==(const TriggerPair& o) const { return a == o.a && b == o.b; }
};

// Decides which pairs the broad phase hands on: nothing between two static objects, no contacts
// between non-dynamic solids, nothing between a body and the bodies below it.
struct OverlapFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Whether two bodies are one or one carries the other in its hierarchy.
bool related(const BodyEntry& a, const BodyEntry& b);

}  // namespace bd::bullet

#include "platform/bindings/bullet/bullet_physics.h"

namespace bd {

struct BulletPhysics::Impl {
  Impl();
  ~Impl();

  // Joining and leaving (bullet_physics.cpp).
  void attach(bullet::ColliderEntry& e);
  void detach(bullet::ColliderEntry& e);
  void placeStandalone(bullet::ColliderEntry& e, const bullet::Pose& pose);
  void removeFromWorld(bullet::BodyEntry& b);
  void addToWorld(bullet::BodyEntry& b);
  void dropBody(bullet::BodyEntry& b);

  // Before the step (bullet_sync.cpp).
  void syncColliders();
  void syncCollider(bullet::ColliderEntry& e);
  void syncBodies();
  void syncBody(bullet::BodyEntry& b);
  void rebuildCompound(bullet::BodyEntry& b, const bullet::Pose& bodyPose);
  void applySettings(bullet::BodyEntry& b);
  void placeMembers(bullet::BodyEntry& b, const bullet::Pose& bodyPose);
  // After the step.
  void writeBack();

  // Joints (bullet_joints.cpp).
  void buildJoints();
  void refitJoints(const bullet::BodyEntry& b);  // after its mass centre moved
  void releaseJoints(const bullet::BodyEntry& b);
  void releaseJoint(bullet::JointEntry& j);

  // Triggers (bullet_triggers.cpp).
  void findPairs();
  void deliverEvents();
  void forgetPairs(const Collider* c);
  void forgetPairsOfBody(const Rigidbody* rb);
  bool live(const Collider* c) const;

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  bullet::OverlapFilter filter;
  btSphereShape placeholder{0.05f};  // the shape of a body without colliders
  Vec3 gravity{0.0f, -9.81f, 0.0f};

  // What is in the world, in the order it joined (the stores below own the entries).
  std::vector<bullet::BodyEntry*> bodies;
  bullet::EntryMap<Rigidbody, bullet::BodyEntry> bodyOf;
  std::vector<bullet::ColliderEntry*> colliders;
  bullet::EntryMap<Collider, bullet::ColliderEntry> colliderOf;
  std::vector<bullet::JointEntry*> joints;
  bullet::EntryMap<CharacterJoint, bullet::JointEntry> jointOf;
  // Every entry made, and what is not in the world: spares, and entries made ready for particular
  // components.
  bullet::EntryStore<Rigidbody, bullet::BodyEntry> bodyStore;
  bullet::EntryStore<Collider, bullet::ColliderEntry> colliderStore;
  bullet::EntryStore<CharacterJoint, bullet::JointEntry> jointStore;
  bool reattachAll = false;
  std::vector<const Transform*> chainScratch;  // a collider's chain as found again, before it is kept
  static constexpr size_t kChainRoom = 32;

  static constexpr size_t kTriggerPairRoom = 64;
  std::vector<bullet::TriggerPair> pairs;  // overlapping after the last step
  std::vector<bullet::TriggerPair> current, entered, exited;
  std::vector<bullet::BodyEntry*> writeOrder;
};

}  // namespace bd
