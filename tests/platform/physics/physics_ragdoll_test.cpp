// The ragdoll figure from content: limbs that ride along kinematic with their colliders off, and
// that, switched loose, fall onto the ground, stay on it and stay joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/physics/physics_fixtures.h"
#include "platform/content/src/content_loader.h"
#include "platform/render/rendering.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

// The bones the animator drives, each with the bone its joint holds on to.
const std::map<std::string, std::string> kParentBone = {
    {"Hips", ""},         {"Spine", "Hips"},    {"Head", "Spine"},  {"ArmL", "Spine"},
    {"ArmR", "Spine"},    {"ForeArmL", "ArmL"}, {"ForeArmR", "ArmR"}, {"LegL", "Hips"},
    {"LegR", "Hips"},     {"ShinL", "LegL"},    {"ShinR", "LegR"}};

class Ragdoll : public testing::PhysicsWorldTest {
 protected:
  ContentResources content{ContentResources::baseRoots(), baseClipsDir()};
  GameObject* figure = nullptr;
  std::map<std::string, Transform*> bones;

  void SetUp() override {
    engine.setResources(&content);
    ground(450);  // as wide as a level's track: small limbs on a huge box must still settle
    figure = &scene.instantiate(*content.loadTemplate("Prefabs/RagdollFigure"), Vec3(0, 0, 0), identityQuat());
    for (const auto& [name, parent] : kParentBone) {
      GameObject* bone = nullptr;
      for (Transform* t : allBelow(figure->transform()))
        if (t->gameObject().name() == name) bone = &t->gameObject();
      ASSERT_NE(bone, nullptr) << name;
      bones[name] = &bone->transform();
    }
  }

  static std::vector<Transform*> allBelow(Transform& t) {
    std::vector<Transform*> out;
    for (int i = 0; i < t.childCount(); ++i) {
      Transform* c = t.child(i);
      out.push_back(c);
      for (Transform* d : allBelow(*c)) out.push_back(d);
    }
    return out;
  }

  // What the game's ragdoll switch does on a crash.
  void setLoose() {
    for (Rigidbody* rb : figure->getComponentsInChildren<Rigidbody>()) rb->isKinematic = false;
    for (Collider* c : figure->getComponentsInChildren<Collider>(true)) c->setEnabled(true);
  }

  // The lowest point of a bone's collider, however the bone lies.
  static float lowestPoint(const Transform& bone) {
    const Collider& c = *bone.gameObject().getComponent<Collider>();
    const Vec3 centre = bone.transformPoint(c.center);
    const Quat turn = bone.rotation();
    const ColliderShape s = c.shape();
    if (s.kind == ColliderShape::Kind::Box) {
      float lowest = 1e9f;
      for (int corner = 0; corner < 8; ++corner) {
        const Vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
        lowest = std::min(lowest, (centre + turn * (0.5f * s.size * sign)).y);
      }
      return lowest;
    }
    Vec3 axis(0.0f);
    axis[s.direction] = std::max(0.0f, 0.5f * s.height - s.radius);
    return std::min((centre + turn * axis).y, (centre - turn * axis).y) - s.radius;
  }
};

TEST_F(Ragdoll, EveryBoneIsAKinematicLimbWithItsColliderOffAndAJointToItsParent) {
  for (const auto& [name, parent] : kParentBone) {
    GameObject& bone = bones[name]->gameObject();
    auto* rb = bone.getComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr) << name;
    EXPECT_TRUE(rb->isKinematic) << name;
    auto* collider = bone.getComponent<Collider>();
    ASSERT_NE(collider, nullptr) << name;
    EXPECT_FALSE(collider->enabled()) << name;
    EXPECT_FALSE(collider->isTrigger) << name;
    auto* joint = bone.getComponent<CharacterJoint>();
    if (parent.empty()) {
      EXPECT_EQ(joint, nullptr) << name;
      continue;
    }
    ASSERT_NE(joint, nullptr) << name;
    ASSERT_NE(joint->connectedBody.get(), nullptr) << name;
    EXPECT_EQ(&joint->connectedBody->gameObject(), &bones[parent]->gameObject()) << name;
    EXPECT_TRUE(bones[name]->isChildOf(*bones[parent])) << name << " hangs below " << parent;
  }
  // About 1.8 m from the soles up; meshes are children of the bones.
  float bottom = 1e9f, top = -1e9f;
  for (MeshRenderer* mesh : figure->getComponentsInChildren<MeshRenderer>()) {
    EXPECT_EQ(kParentBone.count(mesh->gameObject().name()), 0u) << "a mesh on a bone object";
    const float y = mesh->transform().position().y;
    bottom = std::min(bottom, y - 0.5f * mesh->size.y);
    top = std::max(top, y + 0.5f * mesh->size.y);
  }
  EXPECT_NEAR(bottom, 0.0f, 0.01f);
  EXPECT_NEAR(top, 1.8f, 0.05f);
}

TEST_F(Ragdoll, KinematicLimbsStandStillUntilSetLoose) {
  const Vec3 head = bones["Head"]->position();
  step(25);
  EXPECT_EQ(bones["Head"]->position(), head) << "kinematic limbs ignore gravity";
  EXPECT_EQ(physics.jointCount(), kParentBone.size() - 1);
}

TEST_F(Ragdoll, LooseLimbsFallAndComeToRestOnTheGroundStillJoined) {
  step();
  // Where each bone's joint sits on its parent, at rest.
  std::map<std::string, Vec3> jointOnParent;
  for (const auto& [name, parent] : kParentBone)
    if (!parent.empty()) jointOnParent[name] = bones[name]->localPosition();

  setLoose();
  // The crash knocks the upper body backwards.
  bones["Spine"]->gameObject().getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, -2.5f));
  bones["Head"]->gameObject().getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, -3.0f));
  float worstGap = 0;
  for (int i = 0; i < 300; ++i) {
    step();
    for (const auto& [name, local] : jointOnParent) {
      const Transform& bone = *bones[name];
      worstGap = std::max(worstGap, glm::distance(bone.position(), bone.parent()->transformPoint(local)));
    }
    // A hard landing sinks a limb in by a few centimetres for a step or two; falling through is more.
    for (auto& [name, bone] : bones) ASSERT_GT(lowestPoint(*bone), -0.08f) << name << " sank into the ground at step " << i;
  }
  EXPECT_LT(worstGap, 0.04f) << "the joints keep the limbs together";
  EXPECT_EQ(physics.awakeBodyCount(), 0u) << "lying still, the figure has fallen asleep";
  EXPECT_LT(bones["Hips"]->position().y, 0.4f) << "the figure lies on the ground";
  EXPECT_LT(bones["Head"]->position().y, 0.4f);
  for (auto& [name, bone] : bones) {
    EXPECT_LT(glm::length(bone->gameObject().getComponent<Rigidbody>()->velocity()), 0.1f) << name << " at rest";
    EXPECT_LT(lowestPoint(*bone), 0.3f) << name << " lies low";
    EXPECT_GT(lowestPoint(*bone), -0.02f) << name << " rests on the ground, not in it";
  }
}

// A look's ragdoll in play: switched on with its look, let go at a crash, switched off with the
// look and on again. Made ready with the level, none of it allocates; without that it does.
TEST_F(Ragdoll, AFigureMadeReadySwitchesOnLetsGoAndComesBackWithoutAllocating) {
  if (!allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  engine.trace().setSink(nullptr);
  const TemplatePtr made = content.loadTemplate("Prefabs/RagdollFigure");
  setLoose();  // the scene and the world have seen a figure switched on and let go
  step(5);
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "made ready" : "not made ready");
    GameObject& look = scene.instantiate(*made, Vec3(ready ? 3.0f : -3.0f, 0, 0), identityQuat());
    look.setActive(false);
    if (ready) physics.prepare(look);
    step(2);
    const size_t bodiesBefore = physics.bodyCount();
    const size_t jointsBefore = physics.jointCount();
    long allocations = 0;
    {
      testing::AllocationCounter counter;
      look.setActive(true);
      step();
      look.forEachComponentInChildren<Rigidbody>(false, [](Rigidbody& rb) { rb.isKinematic = false; });
      look.forEachComponentInChildren<Collider>(true, [](Collider& c) { c.setEnabled(true); });
      step(5);
      look.setActive(false);
      step();
      look.setActive(true);
      step();
      allocations = counter.count();
    }
    EXPECT_EQ(physics.bodyCount(), bodiesBefore + kParentBone.size());
    EXPECT_EQ(physics.jointCount(), jointsBefore + kParentBone.size() - 1);
    EXPECT_GT(physics.awakeBodyCount(), 0u) << "the loose limbs fall";
    if (ready)
      EXPECT_EQ(allocations, 0);
    else
      EXPECT_GT(allocations, 0) << "the check above can tell";
  }
}

}  // namespace
}  // namespace bd
