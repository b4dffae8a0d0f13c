// The Bullet world: components joining and leaving it, and the order of one fixed step.
#include "platform/bindings/bullet/bullet_physics.h"

#include <algorithm>

#include "platform/bindings/bullet/bullet_world.h"

namespace bd {

using namespace bullet;

// Ties components to Bullet's world. Joining adds an entry but puts nothing in that world; a fixed
// step syncs colliders, bodies and joints, steps once, then writes back and reports trigger pairs.
// A solid collider below a body goes into that body's compound shape, while a trigger, or a
// collider with no body above it, gets a collision object of its own. Bullet holds plain pointers
// to what the entries own, so whatever leaves is taken out of the world before it is freed or its
// entry is reused.
BulletPhysics::Impl::Impl() {
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(toBt(gravity));
  // Jointed limbs landing hard need more solver passes to stay together.
  world.getSolverInfo().m_numIterations = 20;
  // Sleeping statics keep their boxes; whatever moves refreshes its own.
  world.setForceUpdateAllAabbs(false);
  chainScratch.reserve(kChainRoom);
  // Room for the overlaps of a busy moment, so that the lists do not grow while a level plays.
  for (auto* list : {&pairs, &current, &entered, &exited}) list->reserve(kTriggerPairRoom);
}

BulletPhysics::Impl::~Impl() {
  // Constraints go before the bodies they refer to, and everything leaves the world while the
  // entries still own it.
  for (auto& j : joints) releaseJoint(*j);
  for (auto& c : colliders)
    if (c->object) world.removeCollisionObject(c->object.get());
  for (auto& b : bodies) removeFromWorld(*b);
  dropTilesMadeAhead();
}

void BulletPhysics::Impl::removeFromWorld(BodyEntry& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

void BulletPhysics::Impl::addToWorld(BodyEntry& b) {
  // A body without colliders takes part in joints only.
  const bool touches = !b.colliders.empty();
  // Group 0 and mask 0 fail the first test of the pair filter against everything, so such a body
  // meets nothing and can still hold constraints.
  world.addRigidBody(b.body.get(), touches ? 1 : 0, touches ? -1 : 0);
  b.inWorld = true;
}

// The compound is there to carry the collider's centre as an offset: a centre of (0, 1, 0) at
// scale 2 puts the shape 2 units up the object's own y axis, while the object itself stays at the
// transform's position.
void BulletPhysics::Impl::placeStandalone(ColliderEntry& e, const Pose& pose) {
  e.compound = std::make_unique<btCompoundShape>(false, 1);
  e.compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(e.center * e.scale)), e.btShape.get());
  e.object = std::make_unique<btCollisionObject>();
  e.object->setCollisionShape(e.compound.get());
  e.object->setWorldTransform(toBt(pose.position, pose.rotation));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // Overlaps are still found, but the solver pushes nothing apart.
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  e.object->setCollisionFlags(flags);
  // A trigger carried by a body moves every step; static colliders sleep until moved.
  e.object->forceActivationState(e.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  // The pair filter reads these two to tell a collider's own object from a body's and to get back
  // to the entry.
  e.object->setUserPointer(&e);
  e.object->setUserIndex(static_cast<int>(Owner::Standalone));
  world.addCollisionObject(e.object.get(), 1, -1);
}

// Finds the nearest Rigidbody at or above the collider that has joined; one that has not is passed
// over and the walk goes on above it. The chain keeps every transform walked, ending at the body's
// or at the root.
void BulletPhysics::Impl::attach(ColliderEntry& e) {
  e.needsAttach = false;
  e.chain.clear();
  e.body = nullptr;
  for (const Transform* t = &e.collider->transform(); t; t = t->parent()) {
    e.chain.push_back(t);
    if (auto* rb = t->gameObject().getComponent<Rigidbody>()) {
      auto it = bodyOf.find(rb);
      if (it != bodyOf.end()) {
        e.body = it->second;
        break;
      }
    }
  }
  e.shape = e.collider->shape();
  e.center = e.collider->center;
  e.trigger = e.collider->isTrigger;
  e.lastWorld = e.collider->transform().localToWorld();
  const Pose pose = decompose(e.lastWorld);
  e.scale = pose.scale;
  e.btShape = makeShape(e.shape, e.scale);
  // A solid collider is only listed here and its body marked for a rebuild; the compound does not
  // hold the new shape yet.
  if (e.body && !e.trigger) {
    e.body->colliders.push_back(&e);
    e.body->rebuild = true;
  } else {
    placeStandalone(e, pose);
  }
}

// Undoes attach and marks the entry to be attached again. A trigger carried by a body has both an
// object and a body; the object is tested first because such a trigger was never in the body's
// list.
void BulletPhysics::Impl::detach(ColliderEntry& e) {
  forgetPairs(e.collider);
  if (e.object) {
    world.removeCollisionObject(e.object.get());
    // Freed from the outside in: the object points at the compound, and the compound at the shape
    // that is reset last.
    e.object.reset();
    e.compound.reset();
  } else if (e.body) {
    auto& list = e.body->colliders;
    list.erase(std::remove(list.begin(), list.end(), &e), list.end());
    e.body->rebuild = true;
    // The compound still points at the shape until it is rebuilt.
    e.body->compound->removeChildShape(e.btShape.get());
  }
  e.btShape.reset();
  e.body = nullptr;
  e.childIndex = -1;
  e.chain.clear();
  e.needsAttach = true;
}

// Cuts everything that points at the body, constraints first because they refer to the Bullet
// body. Its colliders are detached rather than dropped: their entries stay, ready to find another
// body or stand alone.
void BulletPhysics::Impl::dropBody(BodyEntry& b) {
  releaseJoints(b);
  forgetPairsOfBody(b.rb);
  for (auto& c : colliders)
    if (c->body == &b) detach(*c);
  removeFromWorld(b);
  writeOrder.erase(std::remove(writeOrder.begin(), writeOrder.end(), &b), writeOrder.end());
}

// ---- The module -----------------------------------------------------------------------------------

BulletPhysics::BulletPhysics() : impl_(std::make_unique<Impl>()) {}
BulletPhysics::~BulletPhysics() = default;

void BulletPhysics::addBody(Rigidbody& rb) {
  Impl& w = *impl_;
  if (w.bodyOf.count(&rb)) return;
  BodyEntry& entry = w.bodyStore.join(w.bodyOf, w.bodies, &rb);
  entry.rb = &rb;
  entry.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &w.placeholder);
  entry.body = std::make_unique<btRigidBody>(info);
  entry.body->setUserPointer(&entry);
  entry.body->setUserIndex(static_cast<int>(Owner::Body));
  growTo(entry.colliders, kCollidersPerBody);
  // The write order holds one pointer per joined body, so with the body list's capacity the push
  // below does not reallocate.
  growTo(w.writeOrder, w.bodies.capacity());
  w.writeOrder.push_back(&entry);
  // Colliders below it may belong to it now.
  w.reattachAll = true;
}

void BulletPhysics::removeBody(Rigidbody& rb) {
  Impl& w = *impl_;
  auto it = w.bodyOf.find(&rb);
  if (it == w.bodyOf.end()) return;
  // Has to come before leave, which may hand the same entry to the next body that joins. The map
  // is untouched here, so the iterator still holds for leave.
  w.dropBody(*it->second);
  w.bodyStore.leave(w.bodyOf, w.bodies, it);
  w.reattachAll = true;
}

// Only the entry is made here; attach reads the collider's settings and builds its shape.
void BulletPhysics::addCollider(Collider& c) {
  Impl& w = *impl_;
  if (w.colliderOf.count(&c)) return;
  w.colliderStore.join(w.colliderOf, w.colliders, &c).collider = &c;
}

void BulletPhysics::removeCollider(Collider& c) {
  Impl& w = *impl_;
  auto it = w.colliderOf.find(&c);
  if (it == w.colliderOf.end()) return;
  w.detach(*it->second);
  w.colliderStore.leave(w.colliderOf, w.colliders, it);
}

void BulletPhysics::addJoint(CharacterJoint& joint) {
  Impl& w = *impl_;
  if (w.jointOf.count(&joint)) return;
  JointEntry& entry = w.jointStore.join(w.jointOf, w.joints, &joint);
  entry.joint = &joint;
  // The rest pose is taken on joining, as the constraint may have to wait several steps for both
  // bodies, and the limbs can move meanwhile.
  captureRest(entry);
}

void BulletPhysics::removeJoint(CharacterJoint& joint) {
  Impl& w = *impl_;
  auto it = w.jointOf.find(&joint);
  if (it == w.jointOf.end()) return;
  w.releaseJoint(*it->second);
  w.jointStore.leave(w.jointOf, w.joints, it);
}

// Reserves an entry for each body, collider and joint found below root. Reservations still waiting
// from an earlier call go back to the spares first, so the new ones draw on those before another
// run of entries is made.
void BulletPhysics::prepare(GameObject& root) {
  Impl& w = *impl_;
  w.bodyStore.dropReady();
  w.colliderStore.dropReady();
  w.jointStore.dropReady();
  // Told apart by their described types, which is quicker than casting every component thrice.
  const TypeInfo& body = Rigidbody::staticType();
  const TypeInfo& collider = Collider::staticType();
  const TypeInfo& joint = CharacterJoint::staticType();
  root.forEachComponentInChildren<Component>(true, [&](Component& c) {
    const TypeInfo* type = c.typeInfo();
    if (!type) return;
    if (type->isA(body))
      growTo(w.bodyStore.makeReady(w.bodyOf, w.bodies, static_cast<Rigidbody*>(&c)).colliders, kCollidersPerBody);
    else if (type->isA(collider))
      w.colliderStore.makeReady(w.colliderOf, w.colliders, static_cast<Collider*>(&c));
    else if (type->isA(joint))
      w.jointStore.makeReady(w.jointOf, w.joints, static_cast<CharacterJoint*>(&c));
  });
  growTo(w.writeOrder, w.bodies.capacity());
}

void BulletPhysics::keepRoomFor(GameObject& instance) {
  const Transform& root = instance.transform();
  for (const auto& e : impl_->colliders) {
    const Transform& t = e->collider->transform();
    // A collider that is not attached has no shape yet, so no room is kept for it.
    if (e->btShape && t.isChildOf(root)) keepRoomLike(*e->btShape);
  }
}

namespace {
// The box collider below node with the most tiles, and the scale of its object in the world.
struct LargestBox {
  ColliderShape shape;
  Vec3 scale{1.0f};
  // Starts at one, so a box of a single tile never replaces it and makeAheadFor then makes
  // nothing.
  int64_t tiles = 1;
};

// Goes down the template carrying the world matrix along. The comparison is strict, so of two
// boxes with equal counts the first one found stays.
void findLargestBox(const TemplateNode& node, const Mat4& parentWorld, bool isRoot, LargestBox& largest) {
  const Mat4 world = node.worldIn(parentWorld, isRoot);
  for (const ComponentSpec& spec : node.components) {
    if (spec.type != BoxCollider::staticType().name || !spec.configure) continue;
    // A box set up as the instance's would be: its size is all that is read.
    BoxCollider box;
    InstanceContext context;
    // A box whose setup throws is left out, and the search goes on with the rest.
    try {
      spec.configure(box, context);
    } catch (const std::exception&) {
      continue;
    }
    const Vec3 scale = decompose(world).scale;
    // Counted at world size: a box of 10 by 1 by 10 at scale 2 is measured as 20 by 2 by 20.
    const int64_t tiles = boxTileCount(box.size * scale);
    if (tiles > largest.tiles) largest = LargestBox{box.shape(), scale, tiles};
  }
  for (const TemplateNode& child : node.children) findLargestBox(child, world, false, largest);
}
}  // namespace

void BulletPhysics::makeAheadFor(const Template& t) {
  LargestBox largest;
  findLargestBox(t.root, Mat4(1.0f), true, largest);
  if (largest.tiles > 1) makeTilesAhead(largest.shape, largest.scale);
}

void BulletPhysics::fixedStep(Engine&, float dt) {
  Impl& w = *impl_;
  if (w.gravity != gravity) {
    w.gravity = gravity;
    w.world.setGravity(toBt(gravity));
    // Bullet's own setter passes sleeping bodies by, so each body is marked to have its settings
    // applied again.
    for (auto& b : w.bodies) b->settingsApplied = false;
  }
  // Colliders come first because attaching one marks its body for a rebuild; joints come last
  // because buildJoints skips any whose bodies are not in the world.
  w.syncColliders();
  w.syncBodies();
  w.buildJoints();
  // Exactly one step of dt: the engine keeps the accumulator.
  w.world.stepSimulation(dt, 0);
  w.writeBack();
  w.findPairs();
  w.deliverEvents();
}

size_t BulletPhysics::bodyCount() const { return impl_->bodies.size(); }
size_t BulletPhysics::colliderCount() const { return impl_->colliders.size(); }
// Counts constraints that are built, so a joint still waiting for a body is left out, unlike in
// the two counts above.
size_t BulletPhysics::jointCount() const {
  return static_cast<size_t>(std::count_if(impl_->joints.begin(), impl_->joints.end(), [](const auto& j) { return j->constraint != nullptr; }));
}

// Kinematic bodies do not count, so this reaches zero once every dynamic body in the world sleeps.
size_t BulletPhysics::awakeBodyCount() const {
  return static_cast<size_t>(std::count_if(impl_->bodies.begin(), impl_->bodies.end(),
                                           [](const auto& b) { return b->inWorld && !b->kinematic && b->body->isActive(); }));
}

}  // namespace bd
