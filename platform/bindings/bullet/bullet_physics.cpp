// The Bullet world: components joining and leaving it, and the order of one fixed step.
#include "platform/bindings/bullet/bullet_physics.h"

#include <algorithm>

#include "platform/bindings/bullet/bullet_world.h"

namespace bd {

using namespace bullet;

namespace {
template <class T, class P>
void eraseOwned(std::vector<std::unique_ptr<T>>& v, const P* p) {
  v.erase(std::remove_if(v.begin(), v.end(), [p](const std::unique_ptr<T>& e) { return e.get() == p; }), v.end());
}
}  // namespace

BulletPhysics::Impl::Impl() {
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(toBt(gravity));
  // Jointed limbs landing hard need more solver passes to stay together.
  world.getSolverInfo().m_numIterations = 20;
  // Sleeping statics keep their boxes; whatever moves refreshes its own.
  world.setForceUpdateAllAabbs(false);
  // Room for the overlaps of a busy moment, so that the lists do not grow while a level plays.
  for (auto* list : {&pairs, &current, &entered, &exited}) list->reserve(kTriggerPairRoom);
}

BulletPhysics::Impl::~Impl() {
  for (auto& j : joints) releaseJoint(*j);
  for (auto& c : colliders)
    if (c->object) world.removeCollisionObject(c->object.get());
  for (auto& b : bodies) removeFromWorld(*b);
}

void BulletPhysics::Impl::removeFromWorld(BodyEntry& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

void BulletPhysics::Impl::addToWorld(BodyEntry& b) {
  // A body without colliders takes part in joints only.
  const bool touches = !b.colliders.empty();
  world.addRigidBody(b.body.get(), touches ? 1 : 0, touches ? -1 : 0);
  b.inWorld = true;
}

void BulletPhysics::Impl::placeStandalone(ColliderEntry& e, const Pose& pose) {
  e.compound = std::make_unique<btCompoundShape>(false, 1);
  e.compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(e.center * e.scale)), e.btShape.get());
  e.object = std::make_unique<btCollisionObject>();
  e.object->setCollisionShape(e.compound.get());
  e.object->setWorldTransform(toBt(pose.position, pose.rotation));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  e.object->setCollisionFlags(flags);
  // A trigger carried by a body moves every step; static colliders sleep until moved.
  e.object->forceActivationState(e.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  e.object->setUserPointer(&e);
  e.object->setUserIndex(static_cast<int>(Owner::Standalone));
  world.addCollisionObject(e.object.get(), 1, -1);
}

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
  if (e.body && !e.trigger) {
    e.body->colliders.push_back(&e);
    e.body->rebuild = true;
  } else {
    placeStandalone(e, pose);
  }
}

void BulletPhysics::Impl::detach(ColliderEntry& e) {
  forgetPairs(e.collider);
  if (e.object) {
    world.removeCollisionObject(e.object.get());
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
  if (impl_->bodyOf.count(&rb)) return;
  auto entry = std::make_unique<BodyEntry>();
  entry->rb = &rb;
  entry->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &impl_->placeholder);
  entry->body = std::make_unique<btRigidBody>(info);
  entry->body->setUserPointer(entry.get());
  entry->body->setUserIndex(static_cast<int>(Owner::Body));
  impl_->bodyOf[&rb] = entry.get();
  impl_->writeOrder.push_back(entry.get());
  impl_->bodies.push_back(std::move(entry));
  // Colliders below it may belong to it now.
  impl_->reattachAll = true;
}

void BulletPhysics::removeBody(Rigidbody& rb) {
  auto it = impl_->bodyOf.find(&rb);
  if (it == impl_->bodyOf.end()) return;
  BodyEntry* b = it->second;
  impl_->dropBody(*b);
  impl_->bodyOf.erase(it);
  eraseOwned(impl_->bodies, b);
  impl_->reattachAll = true;
}

void BulletPhysics::addCollider(Collider& c) {
  if (impl_->colliderOf.count(&c)) return;
  auto entry = std::make_unique<ColliderEntry>();
  entry->collider = &c;
  impl_->colliderOf[&c] = entry.get();
  impl_->colliders.push_back(std::move(entry));
}

void BulletPhysics::removeCollider(Collider& c) {
  auto it = impl_->colliderOf.find(&c);
  if (it == impl_->colliderOf.end()) return;
  ColliderEntry* e = it->second;
  impl_->detach(*e);
  impl_->colliderOf.erase(it);
  eraseOwned(impl_->colliders, e);
}

void BulletPhysics::addJoint(CharacterJoint& joint) {
  for (auto& j : impl_->joints)
    if (j->joint == &joint) return;
  auto entry = std::make_unique<JointEntry>();
  entry->joint = &joint;
  captureRest(*entry);
  impl_->joints.push_back(std::move(entry));
}

void BulletPhysics::removeJoint(CharacterJoint& joint) {
  for (auto& j : impl_->joints)
    if (j->joint == &joint) {
      impl_->releaseJoint(*j);
      eraseOwned(impl_->joints, j.get());
      return;
    }
}

void BulletPhysics::fixedStep(Engine&, float dt) {
  Impl& w = *impl_;
  if (w.gravity != gravity) {
    w.gravity = gravity;
    w.world.setGravity(toBt(gravity));
    for (auto& b : w.bodies) b->settingsApplied = false;
  }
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
size_t BulletPhysics::jointCount() const {
  return static_cast<size_t>(std::count_if(impl_->joints.begin(), impl_->joints.end(), [](const auto& j) { return j->constraint != nullptr; }));
}

size_t BulletPhysics::awakeBodyCount() const {
  return static_cast<size_t>(std::count_if(impl_->bodies.begin(), impl_->bodies.end(),
                                           [](const auto& b) { return b->inWorld && !b->kinematic && b->body->isActive(); }));
}

}  // namespace bd
