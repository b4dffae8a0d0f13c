// The frame after a level is built (its colliders joining the physics world at the first step, its
// animators' first update) allocates nothing: what it needs was made with the level.
#include <gtest/gtest.h>

#include "platform/animation/animation.h"
#include "platform/content/src/content_loader.h"
#include "platform/physics/physics_fixtures.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

class FirstStep : public testing::PhysicsWorldTest {
 protected:
  ContentResources content{ContentResources::baseRoots(), baseClipsDir()};

  void SetUp() override {
    engine.setResources(&content);
    engine.trace().setSink(nullptr);
  }

  // A small level: figures with trigger volumes and controllers a few objects deep, as a level's
  // items sit in its sections, a ragdoll with its bodies and joints, and a body carrying two
  // colliders on its children.
  GameObject& build() {
    GameObject& level = object("Level", Vec3(0.0f));
    Transform* row = &level.transform();
    for (int depth = 0; depth < 6; ++depth) row = &object("Row", Vec3(0, 0, 1), row).transform();
    const TemplatePtr girl = content.loadTemplate("Prefabs/Track/Girl");
    for (int i = 0; i < 6; ++i) scene.instantiate(*girl, Vec3(2.0f * i, 0, 0), identityQuat(), row);
    scene.instantiate(*content.loadTemplate("Prefabs/RagdollFigure"), Vec3(0, 0, 8), identityQuat(), row);
    GameObject& cart = object("Cart", Vec3(0, 1, -6), row);
    body(cart, true);
    box(object("Front", Vec3(0, 0, 1), &cart.transform()), Vec3(1));
    box(object("Back", Vec3(0, 0, -1), &cart.transform()), Vec3(1));
    return level;
  }
};

TEST_F(FirstStep, TheFrameAfterABuildAllocatesNothing) {
  if (!allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  ground();
  step(2);  // the world has met a ground and a step
  GameObject& level = build();
  long allocations = 0;
  {
    testing::AllocationCounter counter;
    step();
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  // The frame did its work: every collider joined, the figures play their controller.
  EXPECT_EQ(physics.colliderCount(), 1u + 6u + 2u);  // the ragdoll's colliders wait switched off
  EXPECT_EQ(physics.jointCount(), 10u);
  for (Animator* anim : level.getComponentsInChildren<Animator>()) {
    EXPECT_FALSE(anim->currentState().empty()) << anim->gameObject().name();
    EXPECT_TRUE(anim->stateTime() > 0.0f) << anim->gameObject().name();
  }
}

}  // namespace
}  // namespace bd
