// Gambling tables, girls and the finish hurdle.
#include "runner_fixture.h"

namespace bd::testing {
namespace {

// std::stoi throws when the text does not start with a number, so an empty amount fails the test
// instead of reading as zero.
int shownAmount(const Ref<Transform>& text) { return std::stoi(text->gameObject().getComponent<TextMesh>()->text); }

TEST(RunnerTable, FortyOrLessAlwaysLosesWithoutADraw) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    RunnerRig rig({.tiles = 50, .wealth = 40});
    rig.frames(1);
    rig.tap();
    // Seeding comes after the first frame and the tap, so draws made while starting up cannot
    // shift the sequence the table sees.
    rig.engine.random().seed(seed);
    rig.enter(rig.volume("Gambling"));
    EXPECT_EQ(rig.triggers().back(), "MaleAngry") << seed;
    // The shown amount is the generator's first draw: no bet was drawn before it.
    Random fresh(seed);
    EXPECT_EQ(shownAmount(rig.player->NegativeText), fresh.range(150, 250)) << seed;
  }
}

TEST(RunnerTable, AboveFortyWinsOnADrawOfOne) {
  int wins = 0, losses = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    RunnerRig rig({.tiles = 50, .wealth = 41});
    rig.frames(1);
    rig.tap();
    rig.engine.random().seed(seed);
    rig.enter(rig.volume("Gambling"));
    // A second generator with the same seed replays the table's draws in order: first the bet from
    // {0, 1}, then the amount from 150 to 249. An extra or swapped draw would break the match.
    Random fresh(seed);
    const bool won = fresh.range(0, 2) == 1;
    EXPECT_EQ(rig.triggers().back(), won ? "Victory" : "MaleAngry") << seed;
    const Ref<Transform>& text = won ? rig.player->PositiveText : rig.player->NegativeText;
    ASSERT_TRUE(text) << seed;
    EXPECT_EQ(shownAmount(text), fresh.range(150, 250)) << seed;
    (won ? wins : losses) += 1;
  }
  // Guards the test itself: with 40 seeds both outcomes must turn up more than five times, or one
  // branch would go nearly unchecked.
  EXPECT_GT(wins, 5);
  EXPECT_GT(losses, 5);
}

// A seed whose first draw from {0, 1} is the wanted one.
uint64_t seedDrawing(int wanted) {
  // The loop has no limit, so wanted must be 0 or 1; range(0, 2) excludes its upper end and any
  // other value would never be found.
  for (uint64_t seed = 1;; ++seed) {
    Random r(seed);
    if (r.range(0, 2) == wanted) return seed;
  }
}

TEST(RunnerTable, WonTableAddsSixTilesAtDoubleWealthUpToTheCap) {
  RunnerRig rig({.tiles = 140, .wealth = 60});
  rig.frames(1);
  rig.tap();
  const float fill = rig.powerFill();
  rig.engine.random().seed(seedDrawing(1));
  const size_t from = rig.mark();
  Collider& table = rig.volume("Gambling");
  rig.enter(table);
  // Starting from 140, five of the six tiles reach the cap of 145. Each tile that fits brings 2
  // wealth, so 60 + 5 * 2 = 70 and the sixth adds nothing.
  EXPECT_EQ(rig.player->GoldTile_Value, 145);
  EXPECT_EQ(rig.player->Player_Changevalue, 70) << "five tiles fit under the cap";
  EXPECT_NEAR(rig.powerFill() - fill, -0.30f, 1e-5f);
  EXPECT_FALSE(rig.player->isMove);
  // The run animation is still triggered six times, once more than the tiles that fit, and the
  // victory comes after them.
  EXPECT_EQ(rig.feedback(from), (std::vector<std::string>{"vibrate", "anim:RichRun", "anim:RichRun", "anim:RichRun",
                                                          "anim:RichRun", "anim:RichRun", "anim:RichRun", "anim:Victory",
                                                          "sound:WinjackPort"}));
  EXPECT_TRUE(rig.player->PositiveText);
  EXPECT_EQ(rig.named("HitBurst").size(), 1u);
}

TEST(RunnerTable, HaltsTheRunnerForAMomentThenRemovesTheTable) {
  RunnerRig rig({.tiles = 30, .wealth = 30});
  rig.frames(1);
  rig.tap();
  rig.frames(5);
  Collider& table = rig.volume("Gambling");
  // The Ref turns false once the object is destroyed, so it can be tested after the removal, when
  // the plain reference to the collider would dangle.
  Ref<GameObject> tableObject = &table.gameObject();
  rig.enter(table);
  const float distance = rig.player->distanceTravelled;
  const size_t from = rig.mark();
  rig.seconds(1.15f);
  // Compared exactly, since a halted runner must not add even a tiny step. The removal and the
  // restart both fall between 1.15 s and 1.25 s after the entry.
  EXPECT_EQ(rig.player->distanceTravelled, distance);
  EXPECT_TRUE(tableObject);
  rig.seconds(0.1f);
  EXPECT_FALSE(tableObject);
  EXPECT_TRUE(rig.player->isMove);
  EXPECT_GT(rig.player->distanceTravelled, distance);
  EXPECT_EQ(rig.triggers(from), std::vector<std::string>{"PoorRun"}) << "back to its run";
}

TEST(RunnerTable, LostTableTakesSixWithoutRefreshingTheRunThenTheNextCrashes) {
  RunnerRig rig({.tiles = 10, .wealth = 3});
  rig.frames(1);
  rig.tap();
  const float fill = rig.powerFill();
  const size_t from = rig.mark();
  rig.enter(rig.volume("Gambling"));
  // The loss of six stops at zero wealth, while the tiles drop by the full six, from 10 to 4.
  // Reaching zero this way is not yet a crash.
  EXPECT_EQ(rig.player->Player_Changevalue, 0);
  EXPECT_EQ(rig.player->GoldTile_Value, 4);
  EXPECT_NEAR(rig.powerFill() - fill, 0.30f, 1e-5f);
  EXPECT_TRUE(rig.player->enabled());
  EXPECT_EQ(rig.named("TilePiece").size(), 6u);
  EXPECT_EQ(rig.feedback(from), (std::vector<std::string>{"vibrate", "anim:MaleAngry", "sound:GamblingLose"}));

  // Waits out the first table's halt, which ends within 1.25 s, so the second entry meets a
  // running player with zero wealth.
  rig.seconds(1.3f);
  const size_t next = rig.mark();
  rig.enter(rig.volume("Gambling"));
  EXPECT_FALSE(rig.player->enabled());
  EXPECT_FALSE(rig.box->enabled());
  EXPECT_EQ(rig.feedback(next),
            (std::vector<std::string>{"vibrate", "sound:LoseSound", "anim:MaleAngry", "sound:GamblingLose"}));
}

TEST(RunnerTable, LostWithNoWealthCrashesAndStillRunsItsLaterSteps) {
  RunnerRig rig({.tiles = 10, .wealth = 0});
  rig.frames(1);
  rig.tap();
  Collider& table = rig.volume("Gambling");
  Ref<GameObject> tableObject = &table.gameObject();
  rig.enter(table);
  EXPECT_FALSE(rig.player->enabled());
  EXPECT_FALSE(rig.box->enabled());
  // A crash at zero wealth takes no tiles, yet the amount text, the sound and the angry animation
  // still follow it.
  EXPECT_EQ(rig.player->GoldTile_Value, 10);
  EXPECT_TRUE(rig.player->NegativeText);
  EXPECT_EQ(rig.effects(), (std::vector<std::string>{"LoseSound", "GamblingLose"}));
  EXPECT_EQ(rig.triggers().back(), "MaleAngry");
  rig.seconds(1.05f);
  EXPECT_TRUE(rig.ui->GameOverScreen->activeSelf());
  // At 1.25 s in total the table is gone, so its delayed removal does not depend on the runner
  // still being enabled.
  rig.seconds(0.2f);
  EXPECT_FALSE(tableObject);
}

TEST(RunnerGirl, AlwaysCostsSix) {
  RunnerRig rig({.tiles = 10, .wealth = 25});
  rig.frames(1);
  rig.tap();
  const size_t from = rig.mark();
  Collider& girl = rig.volume("Girl", Vec3(0, 0, 4));
  Ref<GameObject> girlObject = &girl.gameObject();
  rig.enter(girl);
  EXPECT_EQ(rig.player->Player_Changevalue, 19);
  EXPECT_EQ(rig.player->GoldTile_Value, 4);
  EXPECT_EQ(rig.activeLook(), 0);
  EXPECT_FALSE(rig.player->isMove);
  // Unlike a lost table, the girl refreshes the run: the fall from 25 to 19 switches the look, and
  // its trigger and sound come before the angry reaction.
  EXPECT_EQ(rig.feedback(from), (std::vector<std::string>{"vibrate", "anim:HoboRun", "sound:Hobosnd", "anim:MaleAngry",
                                                          "sound:GirlHappy"}));
  const auto bursts = rig.named("HitBurst");
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_NEAR(bursts[0]->transform().position().y, 3.0f, 1e-4f);
  EXPECT_EQ(bursts[0]->transform().parent(), &rig.player->transform());
  ASSERT_TRUE(rig.player->NegativeText);
  EXPECT_GE(shownAmount(rig.player->NegativeText), 150);
  EXPECT_LE(shownAmount(rig.player->NegativeText), 249);
  rig.seconds(1.25f);
  EXPECT_FALSE(girlObject);
  EXPECT_TRUE(rig.player->isMove);
  // Brings the total to 3.25 s, just past the burst's lifetime.
  rig.seconds(2);
  EXPECT_TRUE(rig.named("HitBurst").empty()) << "bursts go after 3 s";
}

TEST(RunnerGirl, WithNoWealthCrashesAndStillLaughs) {
  RunnerRig rig({.tiles = 10, .wealth = 0});
  rig.frames(1);
  rig.tap();
  rig.enter(rig.volume("Girl"));
  EXPECT_FALSE(rig.player->enabled());
  EXPECT_FALSE(rig.box->enabled());
  EXPECT_EQ(rig.effects(), (std::vector<std::string>{"LoseSound", "GirlHappy"}));
  EXPECT_EQ(rig.named("HitBurst").size(), 1u);
  rig.seconds(1.05f);
  EXPECT_TRUE(rig.ui->GameOverScreen->activeSelf());
}

// ---- The finish hurdle ----------------------------------------------------------------------

std::vector<std::string> logSince(const RunnerRig& rig, size_t from) {
  // from must be a line count taken earlier from the same rig; a value beyond the end would form
  // an invalid range.
  return std::vector<std::string>(rig.log.lines().begin() + static_cast<long>(from), rig.log.lines().end());
}

TEST(RunnerFinishHurdle, CrashesDropsSixPiecesAndLosesAfterFiveSeconds) {
  RunnerRig rig({.tiles = 2, .wealth = 90});
  rig.frames(1);
  rig.tap();
  // Puts up both amount texts beforehand, so the crash has something to clear away.
  rig.player->PositiveTexPro(60);
  rig.player->NegativeTexPro(150);
  // Copies of the references are kept because the checks below need these two objects whatever the
  // player's own fields hold after the crash.
  Ref<Transform> positive = rig.player->PositiveText, negative = rig.player->NegativeText;
  const size_t from = rig.mark();
  const size_t logFrom = rig.log.lines().size();
  rig.enter(rig.volume("FinishHurdle", Vec3(0, 1, 3)));

  EXPECT_FALSE(rig.stack->gameObject().activeSelf()) << "the whole stack disappears";
  // Here the capsule goes off and the box stays on; a crash at a table or a girl switches the box
  // off instead.
  EXPECT_FALSE(rig.capsule->enabled());
  EXPECT_TRUE(rig.box->enabled());
  EXPECT_FALSE(rig.anim->enabled());
  EXPECT_EQ(rig.rb->constraints, Rigidbody::Constraints::FreezeAll);
  EXPECT_FALSE(rig.player->enabled());
  // With the animator off, the limbs stop being kinematic and physics moves them, while the frozen
  // root body stays in place.
  for (Rigidbody* limb : rig.limbs) EXPECT_FALSE(limb->isKinematic);
  EXPECT_FALSE(positive->gameObject().activeSelf());
  // Destruction is deferred, so the text can still be read here: already hidden and marked to go.
  EXPECT_TRUE(positive->gameObject().destroyPending());
  EXPECT_TRUE(negative->gameObject().destroyPending());
  EXPECT_EQ(rig.effects(from), std::vector<std::string>{"LoseSound"});
  EXPECT_EQ(logSince(rig, logFrom), (std::vector<std::string>{"1365", "0", "1", "0"}));
  const auto bursts = rig.named("HitBurst");
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_NEAR(bursts[0]->transform().position().y, 6.0f, 1e-4f) << "lifted by 5";

  EXPECT_EQ(rig.named("TilePiece").size(), 6u) << "six pieces even from two tiles";
  // The count is not held at zero: 2 - 6 = -4. Code that reads it after this crash must cope with
  // a negative value.
  EXPECT_EQ(rig.player->GoldTile_Value, -4);
  for (int k = 0; k < 6; ++k) EXPECT_FALSE(rig.tileOn(k)) << k;

  // 4.9 s and then 5.05 s bracket the delay, which is longer than the 1 s after a table or girl
  // crash.
  rig.seconds(4.9f);
  EXPECT_FALSE(rig.ui->GameOverScreen->activeSelf());
  rig.seconds(0.15f);
  EXPECT_TRUE(rig.ui->GameOverScreen->activeSelf());
}

TEST(RunnerFinishHurdle, EmptyStackDropsNothing) {
  RunnerRig rig({.tiles = 0, .wealth = 0});
  rig.frames(1);
  rig.tap();
  rig.enter(rig.volume("FinishHurdle"));
  EXPECT_TRUE(rig.named("TilePiece").empty());
  // An empty stack is skipped as a whole, so the count stays 0 instead of going to -6; the crash
  // and its 5 s delay are the same.
  EXPECT_EQ(rig.player->GoldTile_Value, 0);
  EXPECT_TRUE(rig.tileOn(0));
  EXPECT_FALSE(rig.player->enabled());
  rig.seconds(5.05f);
  EXPECT_TRUE(rig.ui->GameOverScreen->activeSelf());
}

}  // namespace
}  // namespace bd::testing
