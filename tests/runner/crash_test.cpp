// The crash: the runner stops in its pose, drops as a ragdoll and hands over to the lose screen.
#include "runner_fixture.h"

namespace bd::testing {
namespace {

// Crashes through a real trigger entry, so the obstacle's own handling picks the collider and the
// delay; the next two tests call CrashRunner directly with chosen values.
TEST(RunnerCrash, EachStepShowsAndTheLoseScreenFollowsTheDelay) {
  RunnerRig rig({.tiles = 0, .wealth = 12});
  rig.frames(1);
  rig.tap();
  rig.frames(10);
  // The camera rides on the runner until the lose screen shows, which gives the null parent
  // checked at the end its meaning.
  ASSERT_EQ(rig.mainCamera->transform().parent(), &rig.player->transform());
  // Marked just before the crash, so that sounds from the start of the run are not counted.
  const size_t from = rig.mark();
  rig.enter(rig.volume("Ob"));

  EXPECT_FALSE(rig.anim->enabled()) << "the body stops in its pose";
  EXPECT_FALSE(rig.box->enabled());
  EXPECT_TRUE(rig.capsule->enabled());
  EXPECT_EQ(rig.rb->constraints, Rigidbody::Constraints::FreezeAll);
  EXPECT_FALSE(rig.player->enabled());
  for (Rigidbody* limb : rig.limbs) EXPECT_FALSE(limb->isKinematic);
  for (Collider* c : rig.limbColliders) EXPECT_TRUE(c->enabled());
  EXPECT_EQ(rig.effects(from), std::vector<std::string>{"LoseSound"}) << "the lose sound at once";
  EXPECT_FALSE(rig.ui->GameOverScreen->activeSelf());

  // No more running or steering.
  const float distance = rig.player->distanceTravelled;
  // Steering shows as the body's local x under the runner, separate from the distance along the
  // path, so both are held against the drag.
  const float offset = rig.body->localPosition().x;
  rig.drag(80);
  rig.frames(40);
  EXPECT_EQ(rig.player->distanceTravelled, distance);
  EXPECT_EQ(rig.body->localPosition().x, offset);
  EXPECT_FALSE(rig.ui->GameOverScreen->activeSelf());
  rig.frames(20);  // 1 s since the crash
  EXPECT_TRUE(rig.ui->GameOverScreen->activeSelf());
  EXPECT_FALSE(rig.ui->GameWinScreen->activeSelf());
  EXPECT_EQ(rig.mainCamera->transform().parent(), nullptr) << "the screens take the camera back";
}

TEST(RunnerCrash, CapsuleKindSwitchesTheCapsuleOff) {
  RunnerRig rig({.tiles = 3, .wealth = 3});
  rig.frames(1);
  rig.player->CrashRunner(ColliderKind::Capsule, 0.5f);
  EXPECT_FALSE(rig.capsule->enabled());
  EXPECT_TRUE(rig.box->enabled());
  // The two waits bracket the 0.5 s delay: the screen is still hidden at 0.45 s and shown by 0.55
  // s.
  rig.seconds(0.45f);
  EXPECT_FALSE(rig.ui->GameOverScreen->activeSelf());
  rig.seconds(0.1f);
  EXPECT_TRUE(rig.ui->GameOverScreen->activeSelf());
}

TEST(RunnerCrash, ASecondCrashStartsASecondLoseSequence) {
  RunnerRig rig({.tiles = 0, .wealth = 0});
  rig.frames(1);
  // Counted as a baseline because other sequences may already be running; each crash must add one,
  // and the count must return here once both delays have passed.
  const size_t running = rig.engine.sequences().running();
  rig.player->CrashRunner(ColliderKind::Box, 1.0f);
  rig.player->CrashRunner(ColliderKind::Capsule, 1.0f);
  EXPECT_EQ(rig.engine.sequences().running(), running + 2);
  EXPECT_EQ(rig.effects(), (std::vector<std::string>{"LoseSound", "LoseSound"}));
  EXPECT_FALSE(rig.box->enabled());
  EXPECT_FALSE(rig.capsule->enabled());
  rig.seconds(1.05f);
  EXPECT_TRUE(rig.ui->GameOverScreen->activeSelf());
  EXPECT_EQ(rig.engine.sequences().running(), running);
}

TEST(RunnerCrash, SequencesAlreadyRunningOnTheRunnerGoOn) {
  RunnerRig rig({.tiles = 10, .wealth = 10});
  rig.frames(1);
  rig.tap();
  Collider& girl = rig.volume("Girl");
  rig.enter(girl);
  rig.player->CrashRunner(ColliderKind::Box, 1.0f);
  // Taken while the girl still exists: the Ref turns false once she is destroyed, whereas the
  // plain `girl` reference must not be used after the wait below.
  Ref<GameObject> girlObject = &girl.gameObject();
  rig.seconds(1.25f);
  EXPECT_FALSE(girlObject) << "the girl's wait completed on the crashed runner";
  EXPECT_TRUE(rig.player->isMove);
  const float distance = rig.player->distanceTravelled;
  rig.frames(10);
  EXPECT_EQ(rig.player->distanceTravelled, distance) << "setting isMove moves nothing any more";
}

// ---- The ragdoll switch ---------------------------------------------------------------------

struct Doll {
  GameObject* root;
  Rigidbody* own = nullptr;
  // Limb bodies only, in the order Hips, Spine, ShinL; the figure's own body is kept apart in
  // `own`.
  std::vector<Rigidbody*> bodies;
  // With an own body the root's capsule comes first, so limb i has collider i + 1; without one the
  // indices match.
  std::vector<Collider*> colliders;
  RagDoll* doll;
};

Doll makeDoll(Scene& scene, bool ownBody) {
  Doll d;
  d.root = &scene.createObject("Figure");
  if (ownBody) {
    d.own = &d.root->addComponent<Rigidbody>();
    d.own->isKinematic = false;
    d.colliders.push_back(&d.root->addComponent<CapsuleCollider>());
  }
  for (const char* name : {"Hips", "Spine", "ShinL"}) {
    GameObject& limb = scene.createObject(name, &d.root->transform());
    d.bodies.push_back(&limb.addComponent<Rigidbody>());
    d.colliders.push_back(&limb.addComponent<BoxCollider>());
  }
  // Added last because the ragdoll gathers and switches off what it finds as it is added; limbs
  // created later would be missed.
  d.doll = &d.root->addComponent<RagDoll>();
  return d;
}

TEST(RunnerRagDoll, OffAtCreation) {
  for (const bool ownBody : {false, true}) {
    RunnerRig rig;
    Doll d = makeDoll(rig.scene, ownBody);
    for (Rigidbody* b : d.bodies) EXPECT_TRUE(b->isKinematic) << ownBody;
    for (Collider* c : d.colliders) EXPECT_FALSE(c->enabled()) << ownBody;
    EXPECT_EQ(d.doll->rb.get(), d.own);
    if (ownBody) {
      EXPECT_FALSE(d.own->isKinematic) << "its own body is left as it is";
    }
    // The own body is listed although it is not switched: 3 entries without it, 4 with it.
    EXPECT_EQ(d.doll->rbList.size(), d.bodies.size() + (ownBody ? 1 : 0));
    EXPECT_EQ(d.doll->list.size(), d.colliders.size());
  }
}

TEST(RunnerRagDoll, OnLetsActiveLimbsFallAndCollide) {
  RunnerRig rig;
  Doll d = makeDoll(rig.scene, true);
  // ShinL is switched off after the ragdoll had already listed it at creation.
  d.bodies[2]->gameObject().setActive(false);
  d.doll->ragDolll(true);
  EXPECT_FALSE(d.bodies[0]->isKinematic);
  EXPECT_FALSE(d.bodies[1]->isKinematic);
  EXPECT_TRUE(d.bodies[2]->isKinematic) << "inactive limbs are not found";
  EXPECT_TRUE(d.colliders[0]->enabled());
  EXPECT_TRUE(d.colliders[1]->enabled());
  // Index 3 is ShinL's box, since the root's capsule takes index 0.
  EXPECT_FALSE(d.colliders[3]->enabled());
  // The call gathers the list afresh: the 4 bodies found at creation become the own body, Hips and
  // Spine.
  EXPECT_EQ(d.doll->rbList.size(), 3u);
}

TEST(RunnerRagDoll, CrashedRunnerFallsUnderRealPhysics) {
  RunnerRig rig({.tiles = 0, .wealth = 0, .physics = true});
  rig.frames(1);
  const float limbY = rig.limbs[0]->transform().position().y;
  rig.player->CrashRunner(ColliderKind::Box, 1.0f);
  rig.seconds(0.5f);
  // Half a second of free fall at 9.81 m/s² covers about 1.2 m, so 0.3 leaves room for joints or
  // contacts to slow the limb.
  EXPECT_LT(rig.limbs[0]->transform().position().y, limbY - 0.3f);
}

}  // namespace
}  // namespace bd::testing
