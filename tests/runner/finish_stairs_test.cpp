// The finish line and the stair climb: what the line fixes and stops, which stair a stack and a
// wealth value reach and how long the climb takes, and the tile laying on the way up.
#include <cmath>

#include "runner/finish_fixture.h"
#include "runner/stairs.h"

namespace bd::testing {
namespace {

struct StairCase {
  const char* name;
  int tiles, wealth;
  int stair;
  bool top;
};

std::string caseName(const ::testing::TestParamInfo<StairCase>& info) { return info.param.name; }

class StairChoice : public FinishFixture, public ::testing::WithParamInterface<StairCase> {};

TEST_P(StairChoice, ClimbsToItsStairAtAFifthOfASecondPerStair) {
  const StairCase& c = GetParam();
  build({c.tiles, c.wealth});
  crossFinishLine();
  const double crossed = now();
  const Vec3 approach = stair(c.stair).child(2)->position();
  ASSERT_TRUE(runUntil([&] { return glm::length(bodyPosition() - approach) < 1e-3f; }, 5.0f)) << "never reached stair " << c.stair;
  const double climb = now() - crossed;
  EXPECT_NEAR(climb, (c.stair + 1) * 0.2, 2.5 / 60.0);
  if (c.top) {
    EXPECT_TRUE(vibration.requests().empty());
  } else {
    // The climb recorded the target stair, and the volumes passed on the way up end on it too.
    EXPECT_EQ(player->Endstair.get(), &stair(c.stair).gameObject());
    EXPECT_EQ(player->stairsNo, stair(c.stair).gameObject().getComponent<Stairs>()->stairno);
    EXPECT_EQ(player->Partner.get(), stair(c.stair).gameObject().getComponent<Stairs>()->Partner.get());
    EXPECT_EQ(vibration.requests().size(), 1u) << "one vibration at the start of the climb";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StairChoice,
                         ::testing::Values(StairCase{"OneTileWealthOne", 1, 1, 0, false}, StairCase{"FourTilesRich", 4, 95, 0, false},
                                           StairCase{"FiveTilesBroke", 5, 0, 1, false}, StairCase{"TwelveTiles", 12, 50, 2, false},
                                           StairCase{"TwentyTilesWealth95", 20, 95, 4, false}, StairCase{"TwentyOneTilesWealth81", 21, 81, 19, true},
                                           StairCase{"TwentyOneTilesWealth21", 21, 21, 5, false}, StairCase{"FortyTilesWealth40", 40, 40, 9, false},
                                           StairCase{"FortyOneTilesWealth41", 41, 41, 10, false}, StairCase{"SixtyTilesWealth60", 60, 60, 14, false},
                                           StairCase{"SixtyFiveTilesWealth61", 65, 61, 15, false}, StairCase{"SixtySixTilesWealth80", 66, 80, 16, false},
                                           StairCase{"EightyTilesWealth80", 80, 80, 18, false}, StairCase{"HundredTilesWealth100", 100, 100, 19, true},
                                           // No row of the table matches these: the lower of the tiles' stair and the wealth band's cap.
                                           StairCase{"NoMatch45Tiles30Wealth", 45, 30, 9, false}, StairCase{"NoMatch30Tiles15Wealth", 30, 15, 4, false},
                                           StairCase{"NoMatch30Tiles50Wealth", 30, 50, 7, false}, StairCase{"NoMatch120Tiles70Wealth", 120, 70, 18, false},
                                           StairCase{"NoMatch25Tiles0Wealth", 25, 0, 4, false}),
                         caseName);

TEST_F(FinishFixture, TheLineFixesTheRewardStopsEveryTweenAndTakesTheCamera) {
  build({12, 37});
  // A tween running when the line is crossed freezes where it is.
  GameObject& floating = engine.scene().createObject("Floating Text");
  engine.tweens().moveAxis(floating.transform(), Axis::Y, 10.0f, 2.0f);
  crossFinishLine();
  const float frozenAt = floating.transform().position().y;
  frames(30);
  EXPECT_FLOAT_EQ(floating.transform().position().y, frozenAt);
  EXPECT_EQ(traceCount("tweens", "pause"), 1u);

  EXPECT_EQ(ui->Coin, 37);
  EXPECT_EQ(player->cam->transform().parent(), player->child.get());
  EXPECT_FALSE(player->isMove);
  EXPECT_FALSE(player->levelPath);
  EXPECT_FALSE(player->BarParent->activeSelf());
  EXPECT_EQ(engine.scene().find("FinishLine"), nullptr) << "the finish line is gone";
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(player->Changeable_Playerparent->child(k)->child(0)->gameObject().activeSelf());
  // The camera swings to the side view relative to the body.
  EXPECT_NEAR(glm::length(player->cam->transform().localPosition() - Vec3(1.9f, 8, -11)), 0.0f, 1e-3f);
}

TEST_F(FinishFixture, TheBodysTwoCollidersCrossTheLineOnce) {
  build({8, 30});
  crossFinishLine();
  seconds(0.5f);
  // One climb: one vibration, and the reward and pause come once.
  EXPECT_EQ(vibration.requests().size(), 1u);
  EXPECT_EQ(traceCount("tweens", "pause"), 1u);
}

TEST_F(FinishFixture, AFinishWithNoTileCrashesTheRunner) {
  build({0, 25});
  ASSERT_TRUE(runUntil([&] { return !player->enabled(); }, 2.0f)) << "no crash at the finish line";
  EXPECT_FALSE(player->isFinish);
  EXPECT_FALSE(player->child->gameObject().getComponent<CapsuleCollider>()->enabled());
  EXPECT_TRUE(player->child->gameObject().getComponent<BoxCollider>()->enabled());
  EXPECT_EQ(ui->Coin, 0) << "no reward is fixed";
  EXPECT_EQ(traceCount("tweens", "pause"), 0u);
  seconds(0.9f);
  EXPECT_FALSE(ui->GameOverScreen->activeSelf());
  seconds(0.2f);
  EXPECT_TRUE(ui->GameOverScreen->activeSelf()) << "the lose screen follows 1 s after the crash";
  EXPECT_EQ(clipCount("Effects", "LoseSound"), 1u) << "the body's second collider does not crash it again";
}

TEST_F(FinishFixture, TileLayingSpendsOneTilePerPassUntilTheStackIsEmpty) {
  build({10, 30});
  crossFinishLine();
  const Transform& stack = *player->GoldBartiles_Parent;
  // A tile, a sound and a step object per pass, at most one pass every 0.048 s.
  seconds(0.1f);
  const int spent = 10 - player->GoldTile_Value;
  EXPECT_GE(spent, 2);
  EXPECT_LE(spent, 3);
  EXPECT_EQ(static_cast<int>(clipCount("Effects", "StairWailLast")), spent);
  EXPECT_EQ(player->StepsParent->transform().childCount(), spent);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(stack.child(k)->gameObject().activeSelf(), k <= player->GoldTile_Value) << "tile " << k;
  seconds(1.0f);
  EXPECT_EQ(player->GoldTile_Value, 0);
  EXPECT_EQ(clipCount("Effects", "StairWailLast"), 10u) << "the laying stops at an empty stack";
  EXPECT_EQ(player->Player_Changevalue, 30) << "the laying leaves the wealth alone";
  // Step objects lie under the body, turned to the last stretch's heading, and go after 0.5 s.
  EXPECT_EQ(player->StepsParent->transform().childCount(), 0);
}

TEST_F(FinishFixture, OneTileLaysOneStepAndEmptiesTheStack) {
  build({1, 1});
  crossFinishLine();
  frames(2);
  EXPECT_EQ(player->GoldTile_Value, 0);
  ASSERT_EQ(player->StepsParent->transform().childCount(), 1);
  const Transform& step = *player->StepsParent->transform().child(0);
  EXPECT_NEAR(step.eulerAngles().y, player->Step_angle, 1e-3f);
  seconds(0.5f);
  EXPECT_EQ(clipCount("Effects", "StairWailLast"), 1u);
}

}  // namespace
}  // namespace bd::testing
