// The finale walks: overlapping moves that chase the waypoints and rest on the last one, the pool
// walk with its dive, and the final scene's figures.
#include "platform/physics/physics.h"
#include "runner/finish_fixture.h"

namespace bd::testing {
namespace {

TEST_F(FinishFixture, ASingleWaypointWalkEndsOnItOnePassAfterTheFirstMove) {
  reachGauge();
  Transform& waypoints = player->Path_2x->transform();
  while (waypoints.childCount() > 1) waypoints.child(waypoints.childCount() - 1)->setParent(nullptr, false);
  const Vec3 target = waypoints.child(0)->position();
  tapWithNeedleAt(60);
  ASSERT_TRUE(runUntil([&] { return player->X2; }, 3.5f));
  const double walk = now();
  // Every pass of the first 1.4 s heads for the one waypoint; the index grows as each move ends.
  seconds(1.35f);
  EXPECT_EQ(player->b, 0);
  seconds(0.1f);
  EXPECT_GE(player->b, 1);
  EXPECT_GT(glm::length(bodyPosition() - target), 1e-3f) << "the later moves are still under way";
  // The end action (a pass at most 0.2 s later) starts the final scene's 1.5 s wait.
  ASSERT_TRUE(runUntil([&] { return triggerTime("Model", "BoyKiss") >= 0; }, 2.5f));
  EXPECT_GE(now() - walk, 1.4 + 1.5 - 0.02);
  EXPECT_LE(now() - walk, 1.4 + 0.2 + 1.5 + 0.05);
  EXPECT_EQ(clipCount("Effects", "X2Kiss"), 1u);
  EXPECT_NEAR(glm::length(bodyPosition() - target), 0.0f, 1e-3f) << "the body rests on its waypoint";
}

TEST_F(FinishFixture, AWalkEndsAMovePlusAPassPerWaypointLaterAndRestsOnItsLastWaypoint) {
  reachGauge();
  const Transform& waypoints = player->Path_3x->transform();
  const int a = waypoints.childCount();
  ASSERT_GE(a, 2);
  tapWithNeedleAt(20);
  ASSERT_TRUE(runUntil([&] { return player->X3; }, 3.5f));
  const double walk = now();
  const Vec3 last = waypoints.child(a - 1)->position();
  ASSERT_TRUE(runUntil([&] { return glm::length(bodyPosition() - last) < 1e-3f; }, 6.0f));
  const double rest = now();
  ASSERT_TRUE(runUntil([&] { return triggerTime("Model", "Dance") >= 0; }, 2.0f));
  const double finale = triggerTime("Model", "Dance");
  // The end action comes about 1.4 + (a - 1) x 0.2 s into the walk, the final scene 1.5 s later...
  EXPECT_GE(finale - walk, 1.4 + (a - 1) * 0.2 + 1.5 - 0.02);
  EXPECT_LE(finale - walk, 1.4 + a * 0.2 + 1.5 + 0.05);
  // ...and the body, chased by moves that overlap, comes to rest on the last waypoint 0.3 s before.
  EXPECT_NEAR(finale - rest, 0.3, 0.05);
}

TEST_F(FinishFixture, ThePoolWalkLeavesTheCameraBehindAndDivesIntoThePool) {
  reachGauge();
  tapWithNeedleAt(-20);
  ASSERT_TRUE(runUntil([&] { return player->X4; }, 3.5f));
  ASSERT_TRUE(runUntil([&] { return player->cam->transform().parent() == &player->transform(); }, 4.0f));
  EXPECT_FALSE(player->child->gameObject().getComponent<CapsuleCollider>()->enabled());
  EXPECT_EQ(player->rb->constraints, Rigidbody::Constraints::FreezeAll);
  const Vec3 cameraLeft = player->cam->transform().position();

  ASSERT_TRUE(runUntil([&] { return triggerTime("Model", "Dive") >= 0; }, 4.0f));
  const double dive = now();
  ASSERT_TRUE(runUntil([&] { return triggerTime("Model", "Dance") >= 0; }, 2.0f));
  EXPECT_NEAR(now() - dive, 1.2, 0.05);
  EXPECT_NEAR(glm::length(bodyPosition() - (player->x20Pool->transform().position() + Vec3(0, -2.5f, 0))), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(player->cam->transform().position() - cameraLeft), 0.0f, 1e-3f) << "the camera stayed with the runner's root";

  ASSERT_TRUE(runUntil([&] { return winShown(); }, 8.0f));
  const std::vector<std::string> fired = triggers("Model");
  EXPECT_EQ(fired.back(), "Dance") << "the final scene fires nothing more on the runner";
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "Dance"), 1);
}

TEST_F(FinishFixture, AFigureWithNothingToShowOnlyStartsMoving) {
  reachGauge();
  GameObject& lonely = engine.scene().createObject("Lonely", &player->Last_AnimGirls->transform());
  Animator& anim = lonely.addComponent<Animator>();
  anim.controller = "Animators/Figure";
  anim.setEnabled(false);
  engine.scene().createObject("Model", &lonely.transform());
  engine.scene().createObject("Extras", &lonely.transform());
  tapWithNeedleAt(20);
  ASSERT_TRUE(runUntil([&] { return winShown(); }, 20.0f));
  EXPECT_TRUE(anim.enabled());
  EXPECT_EQ(lonely.transform().child(1)->childCount(), 0);
  EXPECT_TRUE(player->Last_AnimGirls->transform().child(0)->child(1)->child(0)->gameObject().activeSelf());
}

}  // namespace
}  // namespace bd::testing
