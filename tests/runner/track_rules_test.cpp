// The trigger rules along the track: the twelve tag tests, gold bars, money particles, obstacles,
// hurdles with their knock-back, good and bad gates.
#include <algorithm>

#include "runner_fixture.h"

namespace bd::testing {
namespace {

// Copies the log lines written since a size noted earlier. Take that size just before the action,
// so lines from the first frame stay out.
std::vector<std::string> logSince(const RunnerRig& rig, size_t from) {
  return std::vector<std::string>(rig.log.lines().begin() + static_cast<long>(from), rig.log.lines().end());
}

// "Bar" and "goldbar" are near misses of a real tag, so they show that tags are compared whole and
// with case. Each tag gets its own rig, which keeps one entry from affecting the next. The "0" is
// the line the handler writes even when no rule applied.
TEST(RunnerDispatch, UnknownTagsChangeNothingButTheClosingLine) {
  for (const char* tag : {"Untagged", "Bar", "x2", "goldbar", "Player"}) {
    RunnerRig rig({.tiles = 10, .wealth = 10});
    rig.frames(1);
    const size_t from = rig.mark();
    const size_t logFrom = rig.log.lines().size();
    rig.enter(rig.volume(tag));
    EXPECT_EQ(logSince(rig, logFrom), std::vector<std::string>{"0"}) << tag;
    EXPECT_TRUE(rig.feedback(from).empty()) << tag;
    EXPECT_EQ(rig.player->GoldTile_Value, 10);
    EXPECT_EQ(rig.player->Player_Changevalue, 10);
    EXPECT_TRUE(rig.player->isMove);
  }
}

// The runner has to count overlaps per volume. Here the count goes 1, 2, then 1 after one leave, 2
// again, and 0 after two more leaves; the gate acts when the count rises from 0. Tiles therefore
// go 10, 16, 16, 22. Acting on each entry would charge a gate twice for a single pass.
TEST(RunnerDispatch, OnePassOfTheBodyIsOneEntryWhateverItsColliders) {
  RunnerRig rig({.tiles = 10, .wealth = 10});
  rig.frames(1);
  rig.tap();
  Collider& gate = rig.volume("Pos");
  rig.enter(gate);  // the box
  rig.enter(gate);  // the capsule
  EXPECT_EQ(rig.player->GoldTile_Value, 16);
  rig.leave(gate);
  rig.enter(gate);
  EXPECT_EQ(rig.player->GoldTile_Value, 16) << "still inside with one collider";
  rig.leave(gate);
  rig.leave(gate);
  rig.enter(gate);
  EXPECT_EQ(rig.player->GoldTile_Value, 22) << "a new pass";

  // A volume switched off while the body is in it has been left.
  Collider& marker = rig.marker(1, 90);
  // Entering a marker sets isTurn. The flag is cleared by hand below, so that finding it set at
  // the end proves the second entry took effect. The frame run while the volume is off is what
  // ends the first pass.
  rig.enter(marker);
  marker.gameObject().setActive(false);
  rig.frames(1);
  marker.gameObject().setActive(true);
  rig.player->isTurn = false;
  rig.enter(marker);
  EXPECT_TRUE(rig.player->isTurn);
}

// The tag is recognised, since "Money" is logged ahead of the closing "0", but there is no sound,
// vibration or trigger.
TEST(RunnerDispatch, MoneyParticleOnlyWritesItsLine) {
  RunnerRig rig({.tiles = 10, .wealth = 10});
  rig.frames(1);
  const size_t from = rig.mark();
  const size_t logFrom = rig.log.lines().size();
  rig.enter(rig.volume("MoneyParticle"));
  EXPECT_EQ(logSince(rig, logFrom), (std::vector<std::string>{"Money", "0"}));
  EXPECT_TRUE(rig.feedback(from).empty());
}

// ---- Gold bars ------------------------------------------------------------------------------

TEST(RunnerGoldBar, FliesIntoTheStackAddingATile) {
  // The first frame matters: a look resets its gauges to 1.0 on its first frame, and the 0.95
  // below is measured from there.
  RunnerRig rig({.tiles = 10, .wealth = 10});
  rig.frames(1);
  rig.tap();
  Collider& bar = rig.volume("GoldBar", Vec3(1, 0.5f, 3));
  const size_t from = rig.mark();
  rig.enter(bar);
  EXPECT_EQ(rig.feedback(from), (std::vector<std::string>{"vibrate", "sound:MoneyGet"}));
  EXPECT_EQ(rig.player->GoldTile_Value, 11);
  EXPECT_EQ(rig.player->Player_Changevalue, 11);
  EXPECT_TRUE(rig.tileOn(11));
  // A gain lowers the fill by 0.05 per step: 1.0 - 0.05 = 0.95.
  EXPECT_NEAR(rig.powerFill(), 0.95f, 1e-5f);
  EXPECT_EQ(bar.gameObject().tag(), "Untagged");
  ASSERT_TRUE(rig.player->PositiveText);
  EXPECT_EQ(rig.player->PositiveText->gameObject().getComponent<TextMesh>()->text, "60");
  const auto sparkles = rig.named("Sparkle");
  ASSERT_EQ(sparkles.size(), 1u);
  EXPECT_EQ(sparkles[0]->transform().parent(), &rig.level->transform());
  // The sparkle appears at the bar's position plus (0, 0.7, 1): from (1, 0.5, 3) to (1, 1.2, 4).
  EXPECT_LT(glm::length(sparkles[0]->transform().position() - Vec3(1, 1.2f, 4)), 1e-4f);

  // Collected once only: its tag is gone while it flies.
  rig.leave(bar);
  rig.enter(bar);
  EXPECT_EQ(rig.player->GoldTile_Value, 11);

  // A Ref is used because the bar is destroyed in flight. It then tests false, where a raw pointer
  // would dangle.
  Ref<GameObject> flying = &bar.gameObject();
  const Vec3 target = rig.stack->position() + Vec3(0, 0.5f, 0);
  rig.frames(6);  // 0.1 s of flight
  ASSERT_TRUE(flying);
  EXPECT_LT(glm::length(flying->transform().position() - target), glm::length(Vec3(1, 0.5f, 3) - target));
  EXPECT_LT(flying->transform().localScale().x, 1.0f);
  // Eight frames in all, about 0.133 s, which is just past the end of the flight; the six frames
  // before were still inside it.
  rig.frames(2);
  EXPECT_FALSE(flying) << "gone at the end of its 0.12 s flight, before the shrink ends";
  // The test's sparkle template has no components, so nothing on it would end it. One copy still
  // being there after five seconds shows that the runner does not remove it either.
  rig.seconds(5);
  EXPECT_EQ(rig.named("Sparkle").size(), 1u) << "the sparkle is left to its template";
}

// Reward and gain are separate: feedback, text, sparkle and the gauge step happen even when no
// tile can be added. With no tile to become, the bar is destroyed at once instead of flying.
TEST(RunnerGoldBar, AtTheCapStillRewardsButAddsNothingAndGoesAtOnce) {
  RunnerRig rig({.tiles = 145, .wealth = 100});
  rig.frames(1);
  rig.tap();
  Collider& bar = rig.volume("GoldBar");
  const size_t from = rig.mark();
  rig.enter(bar);
  EXPECT_EQ(rig.feedback(from), (std::vector<std::string>{"vibrate", "sound:MoneyGet"}));
  EXPECT_TRUE(rig.player->PositiveText);
  EXPECT_EQ(rig.named("Sparkle").size(), 1u);
  EXPECT_NEAR(rig.powerFill(), 0.95f, 1e-5f);
  EXPECT_EQ(rig.player->GoldTile_Value, 145);
  EXPECT_EQ(rig.player->Player_Changevalue, 100);
  EXPECT_TRUE(bar.gameObject().destroyPending());
}

// Guards the order of the cap check. The choice between flying and vanishing must use the count
// before the gain, 144; after the gain it reads 145, and the last bar would wrongly vanish.
TEST(RunnerGoldBar, OneBelowTheCapTheBarStillFliesInAsTheLastTile) {
  RunnerRig rig({.tiles = Player::kTileCap - 1, .wealth = 100});
  rig.frames(1);
  rig.tap();
  Collider& bar = rig.volume("GoldBar");
  rig.enter(bar);
  EXPECT_EQ(rig.player->GoldTile_Value, Player::kTileCap);
  EXPECT_EQ(rig.player->Player_Changevalue, 101);
  EXPECT_TRUE(rig.tileOn(Player::kTileCap));
  EXPECT_FALSE(bar.gameObject().destroyPending()) << "it flies to the stack first";
}

// 19 + 1 = 20 crosses into the second look. The expected order puts the bar's own feedback first
// and the new look's trigger and sound after it.
TEST(RunnerGoldBar, TierChangeAfterTheTile) {
  RunnerRig rig({.tiles = 19, .wealth = 19});
  rig.frames(1);
  rig.tap();
  const size_t from = rig.mark();
  rig.enter(rig.volume("GoldBar"));
  EXPECT_EQ(rig.activeLook(), 1);
  EXPECT_EQ(rig.feedback(from), (std::vector<std::string>{"vibrate", "sound:MoneyGet", "anim:PoorRun", "sound:Poorsnd"}));
  EXPECT_EQ(rig.player->Power_Mat, rig.gauge[1]);
}

// ---- Obstacles ------------------------------------------------------------------------------

TEST(RunnerObstacle, KnocksOffOneTileQuietlyThenCrashesOnAnEmptyStack) {
  // An obstacle takes a tile but no wealth, so 7 stays 7. What decides the crash is the stack
  // being empty on contact, not becoming empty because of it: the first hit empties the stack and
  // the runner goes on.
  RunnerRig rig({.tiles = 1, .wealth = 7});
  rig.frames(1);
  rig.tap();
  Collider& first = rig.volume("Ob");
  const size_t from = rig.mark();
  rig.enter(first);
  EXPECT_EQ(rig.player->GoldTile_Value, 0);
  EXPECT_FALSE(rig.tileOn(1));
  EXPECT_EQ(rig.player->Player_Changevalue, 7);
  EXPECT_TRUE(first.gameObject().destroyPending());
  EXPECT_TRUE(rig.feedback(from).empty());
  EXPECT_TRUE(rig.named("TilePiece").empty());
  EXPECT_TRUE(rig.player->enabled());

  // A new volume is needed because the first is already marked for destruction. The effects are
  // read from the same mark as before, so the single LoseSound covers both hits.
  rig.enter(rig.volume("Ob"));
  EXPECT_FALSE(rig.player->enabled());
  EXPECT_FALSE(rig.box->enabled()) << "an obstacle crash switches the box off";
  EXPECT_TRUE(rig.capsule->enabled());
  EXPECT_EQ(rig.effects(from), std::vector<std::string>{"LoseSound"});
}

// ---- Hurdles --------------------------------------------------------------------------------

TEST(RunnerHurdle, CostsFourStepsKnocksBackAndResumesSixUnitsBack) {
  RunnerRig rig({.tiles = 10, .wealth = 30});
  rig.frames(1);
  rig.tap();
  rig.frames(1);
  // Moves the runner far enough along the first stretch to leave room for six units of knock-back.
  // The frame after it applies the new distance to the position.
  rig.player->distanceTravelled = 20;
  rig.frames(1);
  rig.enter(rig.marker(0, 0));
  const Vec3 at = rig.player->transform().position();
  const float distance = rig.player->distanceTravelled;
  const size_t from = rig.mark();
  // Fixes the random loss amount so the run repeats exactly. The checks below still accept the
  // whole range.
  rig.engine.random().seed(7);
  rig.enter(rig.volume("Hurdle", at + Vec3(0, 0, 0.5f)));

  EXPECT_EQ(rig.player->GoldTile_Value, 6);
  EXPECT_EQ(rig.player->Player_Changevalue, 26);
  EXPECT_EQ(rig.tilesOn(), 6);
  // Four loss steps raise the fill by 0.05 each: 1.0 + 0.2 = 1.2. The gauge is not held at 1.
  EXPECT_NEAR(rig.powerFill(), 1.2f, 1e-5f);
  EXPECT_FALSE(rig.player->isMove);
  EXPECT_EQ(rig.named("TilePiece").size(), 4u);
  EXPECT_EQ(rig.named("HitBurst").size(), 1u);
  // Wealth passes 29, 28, 27 and 26, all within the second look, so each step refreshes the same
  // run before the impact.
  EXPECT_EQ(rig.feedback(from),
            (std::vector<std::string>{"vibrate", "anim:PoorRun", "anim:PoorRun", "anim:PoorRun", "anim:PoorRun",
                                      "anim:Impact", "sound:HurdleHit"}));
  // The loss shown is a random amount from 150 to 249; the wealth falls by 4 only.
  ASSERT_TRUE(rig.player->NegativeText);
  const int shown = std::stoi(rig.player->NegativeText->gameObject().getComponent<TextMesh>()->text);
  EXPECT_GE(shown, 150);
  EXPECT_LE(shown, 249);

  // This point falls during the knock-back, when the runner is moving back but not yet running;
  // the next wait goes past its end.
  rig.seconds(0.25f);
  EXPECT_FALSE(rig.player->isMove);
  EXPECT_LT(rig.player->transform().position().z, at.z - 1) << "pushed back along z";
  rig.seconds(0.27f);
  EXPECT_TRUE(rig.player->isMove);
  EXPECT_NEAR(rig.player->transform().position().z, at.z - 6, 0.25f);
  // Twenty minus six, plus a small allowance for the frames run after resuming.
  EXPECT_NEAR(rig.player->distanceTravelled, distance - 6 + 5.0f / 60, 0.2f);
  EXPECT_EQ(rig.triggers(from).back(), "PoorRun") << "the run resumes";
}

TEST(RunnerHurdle, KnockBackAlongXOnStretchesOfAxisOne) {
  RunnerRig rig({.tiles = 10, .wealth = 30});
  rig.frames(1);
  rig.tap();
  // The first stretch is 40 long and the turn adds roughly 15, so 70 lies well along the second
  // one.
  rig.player->distanceTravelled = 70;  // on the +x stretch
  rig.frames(1);
  rig.enter(rig.marker(1, 90));
  const Vec3 at = rig.player->transform().position();
  rig.enter(rig.volume("Hurdle", at));
  rig.seconds(0.55f);
  // Back 6 along x, then a few frames of running on.
  EXPECT_GE(rig.player->transform().position().x, at.x - 6 - 0.01f);
  // The margin is wider on this side because the runner is already moving in +x again when it is
  // measured.
  EXPECT_LE(rig.player->transform().position().x, at.x - 6 + 0.35f);
  EXPECT_NEAR(rig.player->transform().position().z, at.z, 0.1f);
  EXPECT_TRUE(rig.player->isMove);
}

// Marker number 5 selects neither z nor x. The runner must still go back six units, and must end
// up on the path point for its new distance, so position and distance agree.
TEST(RunnerHurdle, OtherAxesStillKnockBackAlongThePath) {
  RunnerRig rig({.tiles = 10, .wealth = 30});
  rig.frames(1);
  rig.tap();
  rig.player->distanceTravelled = 20;
  rig.frames(1);
  rig.enter(rig.marker(5, 0));
  const float distance = rig.player->distanceTravelled;
  rig.enter(rig.volume("Hurdle"));
  rig.seconds(0.55f);
  EXPECT_TRUE(rig.player->isMove) << "never halted for good";
  EXPECT_NEAR(rig.player->distanceTravelled, distance - 6, 0.3f);
  const Vec3 expected = rig.path->pointAtDistance(rig.player->distanceTravelled, EndOfPathMode::Stop);
  EXPECT_LT(glm::length(rig.player->transform().position() - expected), 0.2f);
}

// Tiles and wealth each stop at zero on their own while all four steps still run: (2, 3) becomes
// (1, 2), (0, 1), (0, 0), (0, 0). That leaves two pieces from two tiles, three refreshes from
// three units, and four gauge steps. Running out partway is not a crash, because the stack was not
// empty on contact.
TEST(RunnerHurdle, LittleLeftIsLostWithoutACrash) {
  RunnerRig rig({.tiles = 2, .wealth = 3});
  rig.frames(1);
  rig.tap();
  const size_t from = rig.mark();
  rig.enter(rig.volume("Hurdle"));
  EXPECT_EQ(rig.player->GoldTile_Value, 0);
  EXPECT_EQ(rig.player->Player_Changevalue, 0);
  EXPECT_NEAR(rig.powerFill(), 1.2f, 1e-5f);
  EXPECT_TRUE(rig.player->enabled());
  EXPECT_EQ(rig.named("TilePiece").size(), 2u);
  // Three refreshes for the three units of wealth lost; none for the fourth step.
  EXPECT_EQ(rig.triggers(from), (std::vector<std::string>{"HoboRun", "HoboRun", "HoboRun", "Impact"}));
  rig.seconds(0.6f);
  EXPECT_TRUE(rig.player->isMove);
}

// Wealth of 30 does not help, as a hurdle looks at tiles. Here the capsule is switched off and the
// box stays on, the reverse of an obstacle crash.
TEST(RunnerHurdle, EmptyStackCrashesOnTheCapsule) {
  RunnerRig rig({.tiles = 0, .wealth = 30});
  rig.frames(1);
  rig.tap();
  const size_t from = rig.mark();
  rig.enter(rig.volume("Hurdle"));
  EXPECT_FALSE(rig.player->enabled());
  EXPECT_FALSE(rig.capsule->enabled());
  EXPECT_TRUE(rig.box->enabled());
  EXPECT_EQ(rig.feedback(from), (std::vector<std::string>{"vibrate", "sound:LoseSound"}));
  EXPECT_EQ(rig.named("HitBurst").size(), 1u);
  EXPECT_FALSE(rig.player->NegativeText) << "the rule ends at the crash";
  EXPECT_EQ(rig.player->Player_Changevalue, 30);
}

// The second hit lands 0.2 s into the first knock-back and costs four more tiles: 20 - 4 - 4 = 12.
// Both knock-backs run to their end, so the distance goes from about 30 down by 12, plus what is
// run meanwhile. Ending below 20 proves that both counted, since a single set-back would leave
// about 24 or more.
TEST(RunnerHurdle, SecondHitDuringAKnockBackSetsTheDistanceBackTwice) {
  RunnerRig rig({.tiles = 20, .wealth = 30});
  rig.frames(1);
  rig.tap();
  rig.player->distanceTravelled = 30;
  rig.frames(1);
  rig.enter(rig.marker(0, 0));
  const float distance = rig.player->distanceTravelled;
  rig.enter(rig.volume("Hurdle"));
  rig.seconds(0.2f);
  rig.enter(rig.volume("Hurdle"));
  EXPECT_EQ(rig.player->GoldTile_Value, 12);
  rig.seconds(0.35f);
  EXPECT_TRUE(rig.player->isMove) << "the first completion resumes";
  rig.seconds(0.25f);
  // Each completion took 6 off the distance; the runner ran on in between.
  EXPECT_LT(rig.player->distanceTravelled, distance - 10);
  EXPECT_TRUE(rig.player->isMove);
}

// ---- Gates ----------------------------------------------------------------------------------

struct GateCase {
  const char* name;
  const char* tag;
  int tiles, wealth;
  int tilesAfter, wealthAfter;
  // Change in the gauge's fill across the gate, negative for a gain.
  float gaugeShift;
  bool crash;
};

class RunnerGate : public ::testing::TestWithParam<GateCase> {};

// The fill is compared before and after through powerFill(), which is valid because no row crosses
// a wealth limit and the gauge stays the same. Keep to that when adding rows.
TEST_P(RunnerGate, AddsOrTakesSixSteps) {
  const GateCase& c = GetParam();
  RunnerRig rig({.tiles = c.tiles, .wealth = c.wealth});
  rig.frames(1);
  rig.tap();
  const float fillBefore = rig.powerFill();
  const size_t from = rig.mark();
  rig.enter(rig.volume(c.tag));
  EXPECT_EQ(rig.player->GoldTile_Value, c.tilesAfter);
  EXPECT_EQ(rig.player->Player_Changevalue, c.wealthAfter);
  EXPECT_EQ(rig.tilesOn(), c.tilesAfter);
  EXPECT_NEAR(rig.powerFill() - fillBefore, c.gaugeShift, 1e-5f);
  EXPECT_EQ(!rig.player->enabled(), c.crash);
  EXPECT_TRUE(rig.player->isMove) << "gates do not halt the runner";
  EXPECT_FALSE(rig.player->PositiveText);
  EXPECT_FALSE(rig.player->NegativeText);
  EXPECT_EQ(rig.named("HitBurst").size(), 1u);
  const std::vector<std::string> fb = rig.feedback(from);
  // Stops the test here if feedback is missing, as the lines below index the first two entries. At
  // a gate the sound comes before the vibration, the other way round from bars and hurdles.
  ASSERT_GE(fb.size(), 2u);
  EXPECT_EQ(fb[0], std::string("sound:") + (std::string(c.tag) == "Pos" ? "true_Door" : "WorngDoor"));
  EXPECT_EQ(fb[1], "vibrate");
}

// Near the cap, 142 tiles and 50 wealth gain three each, yet the gauge still moves six steps, 6 x
// 0.05 = 0.30. A bad gate looks at wealth, not tiles: with no tiles and wealth 10 the runner
// carries on, while with 10 tiles and no wealth it crashes before anything is taken or the gauge
// moves. The last argument turns the name into part of the test's name, so names must be letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RunnerGate,
    ::testing::Values(GateCase{"GoodGate", "Pos", 10, 10, 16, 16, -0.30f, false},
                      GateCase{"GoodGateNearTheCap", "Pos", 142, 50, 145, 53, -0.30f, false},
                      GateCase{"GoodGateAtTheCap", "Pos", 145, 50, 145, 50, -0.30f, false},
                      GateCase{"BadGate", "Neg", 20, 30, 14, 24, 0.30f, false},
                      GateCase{"BadGateLittleWealth", "Neg", 10, 2, 4, 0, 0.30f, false},
                      GateCase{"BadGateNoTiles", "Neg", 0, 10, 0, 4, 0.30f, false},
                      GateCase{"BadGateNoWealth", "Neg", 10, 0, 10, 0, 0.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Six steps give seven triggers because the sixth fires PoorRun twice, once as the look takes over
// and once as the step's refresh. If the look were chosen after the gain, it would change one step
// earlier, when 19 becomes 20.
TEST(RunnerGate, GoodGateChoosesTheLookBeforeEachStepsGain) {
  RunnerRig rig({.tiles = 15, .wealth = 15});
  rig.frames(1);
  rig.tap();
  const size_t from = rig.mark();
  rig.enter(rig.volume("Pos"));
  EXPECT_EQ(rig.player->Player_Changevalue, 21);
  // Steps see 15..20: the poor look takes over at the sixth step, before its unit is added.
  EXPECT_EQ(rig.triggers(from), (std::vector<std::string>{"HoboRun", "HoboRun", "HoboRun", "HoboRun", "HoboRun",
                                                          "PoorRun", "PoorRun"}));
  EXPECT_EQ(rig.activeLook(), 1);
}

// Here the look follows the loss. Wealth 21 and 20 refresh PoorRun; 19 changes the look and fires
// HoboRun twice, for the takeover and the refresh; 18, 17 and 16 add one each, five in all.
TEST(RunnerGate, BadGateRefreshesTheRunAfterEachUnitLost) {
  RunnerRig rig({.tiles = 30, .wealth = 22});
  rig.frames(1);
  rig.tap();
  const size_t from = rig.mark();
  rig.enter(rig.volume("Neg"));
  EXPECT_EQ(rig.player->Player_Changevalue, 16);
  EXPECT_EQ(rig.activeLook(), 0);
  EXPECT_EQ(rig.triggers(from), (std::vector<std::string>{"PoorRun", "PoorRun", "HoboRun", "HoboRun", "HoboRun", "HoboRun",
                                                          "HoboRun"}));
  EXPECT_EQ(rig.effects(from), (std::vector<std::string>{"WorngDoor", "Hobosnd"}));
}

// ---- A run on real contacts -----------------------------------------------------------------

TEST(RunnerTrack, RunCollectsBarsAndPassesAGateOnRealTriggers) {
  // No contact is reported by hand here; Bullet finds the overlaps as the runner moves. The path
  // is straight, so the bars at x = 0 are met without steering.
  RunnerRig rig({.tiles = 16, .wealth = 16, .physics = true, .path = {{0, 0, 0}, {0, 0, 30}, {0, 0, 60}}});
  for (float z : {6.0f, 8.0f, 10.0f, 12.0f}) rig.volume("GoldBar", Vec3(0, 0.5f, z), Vec3(0.6f, 0.6f, 0.6f));
  // The good gate spans x from -2.75 to -0.25 and the bad one from 0.25 to 2.75. The runner's box
  // is 1 wide, so from the centre it would touch both, and it has to steer left.
  rig.volume("Pos", Vec3(-1.5f, 1, 20), Vec3(2.5f, 3, 0.3f));
  rig.volume("Neg", Vec3(1.5f, 1, 20), Vec3(2.5f, 3, 0.3f));
  rig.frames(1);
  rig.tap();
  rig.seconds(2.2f);  // past three bars
  EXPECT_EQ(rig.player->GoldTile_Value, 19);
  // Read by tier and not through powerFill(), since the look is about to change: 1 - 3 x 0.05 =
  // 0.85.
  EXPECT_NEAR(rig.fill(0), 0.85f, 1e-5f) << "three gain steps on the tramp's gauge";
  rig.seconds(0.8f);  // past the fourth
  EXPECT_EQ(rig.player->GoldTile_Value, 20);
  EXPECT_EQ(rig.player->Player_Changevalue, 20);
  EXPECT_EQ(rig.activeLook(), 1);
  EXPECT_EQ(rig.player->Power_Mat, rig.gauge[1]);
  EXPECT_EQ(rig.triggers(), std::vector<std::string>{"PoorRun"}) << "the poor look's takeover";
  // The tramp's gauge goes back from 0.85 to 1.0 as well, because the materials are shared between
  // looks.
  for (int t = 0; t < 5; ++t) EXPECT_FLOAT_EQ(rig.fill(t), 1.0f) << "the poor look's first frame resets its gauges";
  for (int i = 0; i < 30; ++i) rig.drag(-4);  // to the left lane, through the good gate
  rig.seconds(2.5f);
  EXPECT_EQ(rig.player->GoldTile_Value, 26);
  EXPECT_EQ(rig.player->Player_Changevalue, 26);
  // Six gate steps counted from the reset fill: 1 - 6 x 0.05 = 0.7.
  EXPECT_NEAR(rig.fill(1), 0.7f, 1e-5f);
  const std::vector<std::string> effects = rig.effects();
  EXPECT_EQ(std::count(effects.begin(), effects.end(), "MoneyGet"), 4);
  EXPECT_EQ(std::count(effects.begin(), effects.end(), "true_Door"), 1);
  EXPECT_EQ(std::count(effects.begin(), effects.end(), "WorngDoor"), 0);
  EXPECT_EQ(std::count(effects.begin(), effects.end(), "Poorsnd"), 1);
  // Four bars and one gate make five. The box and capsule both touch these volumes, so a higher
  // number would mean a pass was counted more than once.
  EXPECT_EQ(rig.vibration.requests().size(), 5u);
  EXPECT_EQ(rig.storeWrites(), 0) << "the store is untouched";
}

}  // namespace
}  // namespace bd::testing
