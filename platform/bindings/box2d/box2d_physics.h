#pragma once
// The 2D trigger world over Box2D: install it on the engine before building the scene.
//   engine.addModule<Box2DPhysics>();
#include <cstddef>
#include <memory>

#include "platform/physics/physics2d.h"

namespace bd {

class Box2DPhysics : public Physics2DWorld {
 public:
  Box2DPhysics();
  ~Box2DPhysics() override;

  void addCollider(Collider2D& collider) override;
  void removeCollider(Collider2D& collider) override;
  // Places every volume from its transform, steps, and reports each overlap to both sides.
  void fixedStep(Engine& engine, float dt) override;

  size_t colliderCount() const;  // tests

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bd
