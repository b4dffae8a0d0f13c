#pragma once
// The physics world over Bullet: install it on the engine before building the scene.
//   engine.addModule<BulletPhysics>();
#include <cstddef>
#include <memory>

#include "platform/physics/physics.h"

namespace bd {

class BulletPhysics : public PhysicsWorld {
 public:
  BulletPhysics();
  ~BulletPhysics() override;

  void addBody(Rigidbody& body) override;
  void removeBody(Rigidbody& body) override;
  void addCollider(Collider& collider) override;
  void removeCollider(Collider& collider) override;
  void addJoint(CharacterJoint& joint) override;
  void removeJoint(CharacterJoint& joint) override;
  void prepare(GameObject& root) override;
  void keepRoomFor(GameObject& instance) override;
  void makeAheadFor(const Template& t) override;

  // Syncs bodies with their transforms, steps, writes dynamic poses back and delivers triggers.
  void fixedStep(Engine& engine, float dt) override;

  // What is in the world (tests, benchmarks).
  size_t bodyCount() const;
  size_t colliderCount() const;
  size_t jointCount() const;  // joints made in the world
  size_t awakeBodyCount() const;  // dynamic bodies in the world that have not fallen asleep

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bd
