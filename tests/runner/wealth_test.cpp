// The runner's wealth: the gauge, the gold stack, the five looks with their takeovers and the
// floating score texts.
#include "runner_fixture.h"

namespace bd::testing {
namespace {

// "Name=1" / "Name=0" for every object switched on or off since `from`.
std::vector<std::string> switches(const RunnerRig& rig, size_t from) {
  std::vector<std::string> out;
  // `from` is an index taken earlier from the event log; when nothing has been logged since, the
  // loop does not run and the list is empty.
  for (size_t i = from; i < rig.events.size(); ++i) {
    const TraceEvent& e = rig.events[i];
    if (e.kind != "active") continue;
    // An event without a "value" field keeps this false and is listed as a switch-off.
    bool on = false;
    for (const auto& [k, v] : e.fields)
      if (k == "value") on = std::get<bool>(v.value);
    out.push_back(RunnerRig::text(e, "object") + (on ? "=1" : "=0"));
  }
  return out;
}

TEST(RunnerGauge, StepsAreUnclampedTwentiethsFromAFreshMaterial) {
  RunnerRig rig;
  rig.frames(1);  // the look on its first frame resets every gauge material of its list
  for (int t = 0; t < 5; ++t) EXPECT_FLOAT_EQ(rig.fill(t), 1.0f);
  // Twenty steps of 0.05 add up to 1.0, so the gauge goes from full to empty. 0.05 has no exact
  // binary form and the rounding errors add up, hence the tolerance in the checks.
  for (int i = 0; i < 20; ++i) rig.player->ShiftGauge(-0.05f);
  EXPECT_NEAR(rig.powerFill(), 0.0f, 1e-5f);
  // One step past empty has to show as -0.05; a clamp at 0 would hide it and also shift the next
  // result.
  rig.player->ShiftGauge(-0.05f);
  EXPECT_NEAR(rig.powerFill(), -0.05f, 1e-5f);
  // From -0.05, 25 steps add 1.25 and end at 1.2, above a full gauge, so there is no upper clamp
  // either.
  for (int i = 0; i < 25; ++i) rig.player->ShiftGauge(0.05f);
  EXPECT_NEAR(rig.powerFill(), 1.2f, 1e-5f);
  EXPECT_FLOAT_EQ(rig.fill(1), 1.0f) << "only the runner's own gauge material moves";
}

TEST(RunnerGauge, MissingGaugeMaterialIsReportedByName) {
  RunnerRig rig;
  rig.player->Power_Mat = nullptr;
  // Caught by hand because the message text is checked, not just the exception type; reaching the
  // line after the call means nothing was thrown.
  try {
    rig.player->ShiftGauge(-0.05f);
    ADD_FAILURE() << "no error";
  } catch (const MissingReference& e) {
    EXPECT_STREQ(e.what(), "'Player' has no gauge material in 'Power_Mat'");
  }
}

TEST(RunnerGauge, LookWithoutResetLeavesTheMaterialsAsTheyWere) {
  RunnerRig rig;
  // 0.4 differs from the 1.0 a reset writes, so a reset of a single material would show.
  for (int t = 0; t < 5; ++t) rig.gauge[t]->setFloat("_Fill", 0.4f);
  // Has to be cleared before the first frame, because that is when a look resets its materials.
  rig.looks[0]->getComponent<Changeable_Player>()->isChange = false;
  rig.frames(2);
  for (int t = 0; t < 5; ++t) EXPECT_FLOAT_EQ(rig.fill(t), 0.4f);
}

struct StackCase {
  const char* name;
  int tiles, wealth;
  // Added to the wealth alone. The tile count grows by one whatever the gain: "Gamble" goes from
  // 10 to 11 tiles and from 30 to 32 wealth.
  int gain;
  int tilesAfter, wealthAfter;
};

class RunnerAddTile : public ::testing::TestWithParam<StackCase> {};

TEST_P(RunnerAddTile, AddsOneTileAndItsWealthBelowTheCap) {
  const StackCase& c = GetParam();
  RunnerRig rig({.tiles = c.tiles, .wealth = c.wealth});
  rig.player->AddGoldTile(c.gain);
  EXPECT_EQ(rig.player->GoldTile_Value, c.tilesAfter);
  EXPECT_EQ(rig.player->Player_Changevalue, c.wealthAfter);
  // tilesOn() leaves tile 0 out: in "Empty" tiles 0 and 1 are both on afterwards, yet the count is
  // 1. With n tiles, the tiles numbered 1 to n are on.
  EXPECT_EQ(rig.tilesOn(), c.tilesAfter);
  EXPECT_TRUE(rig.tileOn(0));
  if (c.tilesAfter > 0) {
    EXPECT_TRUE(rig.tileOn(c.tilesAfter));
  }
}

// The cap is 145 tiles. 144 still takes one more, while at 145 the call changes nothing: the gain
// is refused along with the tile, so 90 wealth stays 90 for a gain of 1 or 2.
INSTANTIATE_TEST_SUITE_P(Table, RunnerAddTile,
                         ::testing::Values(StackCase{"Empty", 0, 0, 1, 1, 1}, StackCase{"Gamble", 10, 30, 2, 11, 32},
                                           StackCase{"LastFits", 144, 90, 1, 145, 91},
                                           StackCase{"Full", 145, 90, 1, 145, 90}, StackCase{"FullGamble", 145, 90, 2, 145, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerDropTile, DropsTheTopTileWithAFallingPieceUntilEmpty) {
  RunnerRig rig({.tiles = 2, .wealth = 5});
  rig.frames(1);
  rig.player->DropGoldTile();
  EXPECT_EQ(rig.player->GoldTile_Value, 1);
  // The top tile is the one whose number equals the count before the drop, here 2.
  EXPECT_FALSE(rig.tileOn(2));
  EXPECT_TRUE(rig.tileOn(1));
  // Asserted, since the next line indexes the list and would read past the end of an empty one.
  ASSERT_EQ(rig.named("TilePiece").size(), 1u);
  GameObject& first = *rig.named("TilePiece")[0];
  EXPECT_EQ(first.transform().parent(), &rig.level->transform()) << "left behind in the level";
  EXPECT_LT(glm::length(first.transform().position() - rig.stack->position()), 1e-4f) << "from the stack's root";

  rig.player->DropGoldTile();
  EXPECT_EQ(rig.player->GoldTile_Value, 0);
  EXPECT_FALSE(rig.tileOn(1));
  EXPECT_TRUE(rig.tileOn(0)) << "tile 0 is never switched";
  // A drop from an empty stack has to leave the count at 0 rather than go negative, and must not
  // create a third piece.
  rig.player->DropGoldTile();
  EXPECT_EQ(rig.player->GoldTile_Value, 0);
  EXPECT_EQ(rig.named("TilePiece").size(), 2u);
  EXPECT_EQ(rig.player->Player_Changevalue, 5) << "a dropped tile costs no wealth";

  // No time passes between the drops, so both pieces have the same age: 1.4 s here and 1.6 s after
  // the next step, on either side of their lifetime.
  rig.seconds(1.4f);
  EXPECT_EQ(rig.named("TilePiece").size(), 2u);
  rig.seconds(0.2f);
  EXPECT_TRUE(rig.named("TilePiece").empty()) << "pieces go after 1.5 s";
}

TEST(RunnerDropTile, FullStackDropsTile145) {
  RunnerRig rig({.tiles = 145, .wealth = 100});
  rig.player->DropGoldTile();
  EXPECT_EQ(rig.player->GoldTile_Value, 144);
  // Tiles are numbered by count with tile 0 below them, so the tile list needs a valid index 145,
  // which is 146 entries.
  EXPECT_FALSE(rig.tileOn(145));
  EXPECT_EQ(rig.tilesOn(), 144);
}

TEST(RunnerLoseWealth, LowersByOneAndPicksTheLookOnlyWhenThereIsAny) {
  RunnerRig rig({.tiles = 5, .wealth = 20});
  // Looks switched on before the tap fire no sound and no run, so without it the sound and trigger
  // checks below would fail.
  rig.tap();
  EXPECT_EQ(rig.activeLook(), 1);
  // 20 is the lowest wealth of look 1, so losing a single point crosses the border to look 0.
  EXPECT_TRUE(rig.player->LoseWealth());
  EXPECT_EQ(rig.player->Player_Changevalue, 19);
  EXPECT_EQ(rig.activeLook(), 0);
  EXPECT_EQ(rig.effects(), std::vector<std::string>{"Hobosnd"});
  EXPECT_TRUE(rig.triggers().size() == 1 && rig.triggers()[0] == "HoboRun") << "the look's takeover, not a refresh";

  RunnerRig broke({.tiles = 5, .wealth = 0});
  // With no wealth left the result is false, and neither the wealth nor the tiles are touched.
  EXPECT_FALSE(broke.player->LoseWealth());
  EXPECT_EQ(broke.player->Player_Changevalue, 0);
  EXPECT_EQ(broke.player->GoldTile_Value, 5);
}

struct TierCase {
  int wealth;
  int look;             // look switched on by PlayerChange_fun, -1: unchanged
  const char* trigger;  // fired by ReverseAnimation_ChangeablePlayer, "" none
};

class RunnerTier : public ::testing::TestWithParam<TierCase> {};

// The rig starts with the decent look on; a tier that picks none leaves it on.
TEST_P(RunnerTier, PicksTheLookAndRunOfTheWealth) {
  const TierCase& c = GetParam();
  // 50 lies between 40 and 59, which puts look 2 on.
  RunnerRig rig({.tiles = 10, .wealth = 50});
  rig.player->Player_Changevalue = c.wealth;
  rig.player->PlayerChange_fun();
  EXPECT_EQ(rig.activeLook(), c.look < 0 ? 2 : c.look);
  // Marked after the look was picked, so that just the run fired by
  // ReverseAnimation_ChangeablePlayer is compared.
  const size_t from = rig.mark();
  rig.player->ReverseAnimation_ChangeablePlayer();
  const std::vector<std::string> fired = rig.triggers(from);
  // An empty string starts with its terminating zero, so this tests whether the row expects a
  // trigger at all.
  if (*c.trigger)
    EXPECT_EQ(fired, std::vector<std::string>{c.trigger});
  else
    EXPECT_TRUE(fired.empty());
}

// The rows sit on the edges of the bands: 1 to 19, 20 to 39, 40 to 59, 60 to 79, and from 81 up. 0
// picks no look but still fires the run of the lowest band, while 80 and negative wealth get
// neither a look nor a run.
INSTANTIATE_TEST_SUITE_P(Table, RunnerTier,
                         ::testing::Values(TierCase{-3, -1, ""}, TierCase{0, -1, "HoboRun"}, TierCase{1, 0, "HoboRun"},
                                           TierCase{19, 0, "HoboRun"}, TierCase{20, 1, "PoorRun"}, TierCase{39, 1, "PoorRun"},
                                           TierCase{40, 2, "DecentRun"}, TierCase{59, 2, "DecentRun"},
                                           TierCase{60, 3, "RichRun"}, TierCase{79, 3, "RichRun"}, TierCase{80, -1, ""},
                                           TierCase{81, 4, "MilRun"}, TierCase{290, 4, "MilRun"}),
                         [](const auto& info) {
                           // Test names may not contain a minus sign, so -3 becomes "Negative" and
                           // 81 becomes "Wealth81". Names must also be unique, so a second
                           // negative row would need another name.
                           const int w = info.param.wealth;
                           return w < 0 ? "Negative" : "Wealth" + std::to_string(w);
                         });

struct TakeoverCase {
  int wealthBefore, wealthAfter;
  int look;
  const char* trigger;
  const char* sound;
};

class RunnerTakeover : public ::testing::TestWithParam<TakeoverCase> {};

TEST_P(RunnerTakeover, NewLookSetsItsGaugeFiresItsRunPlaysItsSoundAndBursts) {
  const TakeoverCase& c = GetParam();
  RunnerRig rig({.tiles = 10, .wealth = c.wealthBefore});
  rig.frames(1);
  rig.tap();
  // Everything logged while setting up lies before this mark, so the checks see just the events of
  // the change.
  const size_t from = rig.mark();
  rig.player->Player_Changevalue = c.wealthAfter;
  rig.player->PlayerChange_fun();

  const std::vector<std::string> changed = switches(rig, from);
  // Asserted, because front() on an empty list is undefined.
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.front(), std::string(kLookNames[c.look]) + "=1");
  EXPECT_EQ(rig.activeLook(), c.look);
  // The look swaps the runner's gauge pointer to its own tier's material, so later ShiftGauge
  // calls move that one.
  EXPECT_EQ(rig.player->Power_Mat, rig.gauge[c.look]);
  EXPECT_EQ(rig.triggers(from), std::vector<std::string>{c.trigger});
  EXPECT_EQ(rig.effects(from), std::vector<std::string>{c.sound});
  const auto bursts = rig.named(std::string("Burst") + kLookNames[c.look]);
  ASSERT_EQ(bursts.size(), 1u);
  // The burst hangs under the runner, not under the look, but starts at the look's position.
  EXPECT_EQ(bursts[0]->transform().parent(), &rig.player->transform());
  EXPECT_LT(glm::length(bursts[0]->transform().position() - rig.looks[c.look]->transform().position()), 1e-4f);
  rig.seconds(2.05f);
  EXPECT_TRUE(rig.named(std::string("Burst") + kLookNames[c.look]).empty()) << "bursts go after 2 s";

  // The same tier again raises nothing: the look is already on.
  const size_t again = rig.mark();
  rig.player->PlayerChange_fun();
  EXPECT_TRUE(rig.effects(again).empty());
  EXPECT_TRUE(rig.triggers(again).empty());
}

// Each row crosses one border. The first goes down, from 25 to 19; the others go up by a single
// point, such as 39 to 40.
INSTANTIATE_TEST_SUITE_P(Table, RunnerTakeover,
                         ::testing::Values(TakeoverCase{25, 19, 0, "HoboRun", "Hobosnd"},
                                           TakeoverCase{19, 20, 1, "PoorRun", "Poorsnd"},
                                           TakeoverCase{39, 40, 2, "DecentRun", "Decentsnd"},
                                           TakeoverCase{59, 60, 3, "RichRun", "Richsnd"},
                                           TakeoverCase{80, 81, 4, "MilRun", "Billionarysnd"}),
                         [](const auto& info) { return std::string(kLookNames[info.param.look]); });

TEST(RunnerTakeover, SwitchesTheNewLookOnBeforeTheOthersOff) {
  RunnerRig rig({.tiles = 10, .wealth = 19});
  rig.tap();
  rig.looks[3]->setActive(true);  // two looks on at once, to see every switch
  // Marked after the extra look was switched on by hand, so "Rich=1" is not in the list compared
  // below.
  const size_t from = rig.mark();
  rig.player->Player_Changevalue = 20;
  rig.player->PlayerChange_fun();
  // The looks going off follow in tier order, 0 before 3. Looks 2 and 4 were off already and log
  // no switch.
  EXPECT_EQ(switches(rig, from), (std::vector<std::string>{"Poor=1", "Tramp=0", "Rich=0"}));
}

TEST(RunnerTakeover, ExactlyEightyChangesNothingAndEightyOneIsTheMillionaire) {
  RunnerRig rig({.tiles = 79, .wealth = 79});
  rig.tap();
  const size_t from = rig.mark();
  // Adding a tile changes the wealth but does not pick a look; PlayerChange_fun has to be called
  // for that.
  rig.player->AddGoldTile(1);
  rig.player->PlayerChange_fun();
  rig.player->ReverseAnimation_ChangeablePlayer();
  EXPECT_EQ(rig.player->Player_Changevalue, 80);
  EXPECT_EQ(rig.activeLook(), 3);
  EXPECT_TRUE(rig.triggers(from).empty());
  EXPECT_TRUE(rig.effects(from).empty());
  rig.player->AddGoldTile(1);
  rig.player->PlayerChange_fun();
  EXPECT_EQ(rig.activeLook(), 4);
  // Still read from the first mark, so this covers both steps: one run in total, from the move to
  // 81.
  EXPECT_EQ(rig.triggers(from), std::vector<std::string>{"MilRun"});
  EXPECT_EQ(rig.effects(from), std::vector<std::string>{"Billionarysnd"});
}

TEST(RunnerTakeover, LooksSwitchedOnBeforeTheTapFireNothing) {
  RunnerRig rig({.tiles = 10, .wealth = 19});
  rig.frames(1);
  // 45 belongs to look 2, so the look does change here; what stays out before the tap is its
  // sound, run, burst and gauge.
  rig.player->Player_Changevalue = 45;
  rig.player->PlayerChange_fun();
  EXPECT_EQ(rig.activeLook(), 2);
  EXPECT_TRUE(rig.triggers().empty());
  EXPECT_TRUE(rig.effects().empty());
  EXPECT_TRUE(rig.named("BurstDecent").empty());
  EXPECT_EQ(rig.player->Power_Mat, rig.gauge[0]) << "the gauge stays the template's";

  // Once playing, the same look fires only after it has been off in between.
  rig.tap();
  rig.player->PlayerChange_fun();
  EXPECT_TRUE(rig.effects().empty());
  // 30 brings on look 1 and switches look 2 off, so the return to 45 is a fresh switch-on. That
  // gives two sounds, one for each change.
  rig.player->Player_Changevalue = 30;
  rig.player->PlayerChange_fun();
  rig.player->Player_Changevalue = 45;
  rig.player->PlayerChange_fun();
  EXPECT_EQ(rig.effects(), (std::vector<std::string>{"Poorsnd", "Decentsnd"}));
}

TEST(RunnerTakeover, LookWithoutItsTierMaterialIsReportedByName) {
  RunnerRig rig({.tiles = 10, .wealth = 10});
  rig.tap();
  // Four entries cover tiers 0 to 3, leaving tier 4 without a material.
  rig.looks[4]->getComponent<Changeable_Player>()->PowerMaterial_List.resize(4);
  rig.looks[4]->setActive(true);
  // Unlike ShiftGauge, whose error reaches the caller, a failure during switch-on ends up in the
  // log, so it is looked up there.
  EXPECT_TRUE(rig.log.contains("'Millionaire' has no gauge material for tier 4 in 'PowerMaterial_List'"));
  EXPECT_TRUE(rig.effects().empty());
}

TEST(RunnerPowerUp, OffHidesEveryLooksDisplay) {
  RunnerRig rig({.tiles = 10, .wealth = 10});
  rig.player->Powerup_off();
  // Checks the display's own flag, since a look that is off would hide its display in any case.
  for (int t = 0; t < 5; ++t) EXPECT_FALSE(rig.looks[t]->transform().child(0)->gameObject().activeSelf()) << t;
  EXPECT_EQ(rig.activeLook(), 0) << "the look itself stays";
}

// ---- Score texts ----------------------------------------------------------------------------

std::string shown(GameObject& text) { return text.getComponent<TextMesh>()->text; }

TEST(RunnerScoreText, RisesFromStartToEndThenGoesAndResetsTheTotal) {
  RunnerRig rig;
  rig.frames(1);
  // The text takes its turn about the y axis from this angle, as checked below.
  rig.player->angle = 90;
  rig.player->PositiveTexPro(60);
  ASSERT_TRUE(rig.player->PositiveText);
  GameObject& text = rig.player->PositiveText->gameObject();
  EXPECT_EQ(text.name(), "PositiveText");
  EXPECT_EQ(shown(text), "60");
  EXPECT_EQ(rig.player->value, 60);
  EXPECT_LT(glm::length(text.transform().position() - rig.player->Starttext->position()), 1e-4f);
  EXPECT_NEAR(text.transform().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(text.transform().parent(), rig.body) << "under the runner's first child";

  // The rise lasts half a second: the text is still there at 0.45 s and gone at 0.55 s, together
  // with the total. `text` is not read after that second step.
  rig.seconds(0.45f);
  ASSERT_TRUE(rig.player->PositiveText);
  EXPECT_GT(text.transform().position().y, 4.0f);
  rig.seconds(0.1f);
  EXPECT_FALSE(rig.player->PositiveText);
  EXPECT_EQ(rig.player->value, 0);
}

TEST(RunnerScoreText, TextsWithinHalfASecondAddUp) {
  RunnerRig rig;
  rig.frames(1);
  rig.player->PositiveTexPro(60);
  GameObject& first = rig.player->PositiveText->gameObject();
  // The second text comes 0.2 s into the first one's rise, so the total is still 60 and becomes
  // 120.
  rig.seconds(0.2f);
  rig.player->PositiveTexPro(60);
  EXPECT_TRUE(first.destroyPending()) << "the first disappears at once";
  GameObject& second = rig.player->PositiveText->gameObject();
  EXPECT_EQ(shown(second), "120");
  EXPECT_EQ(second.transform().parent(), &rig.player->transform()) << "a replacing text goes under the runner";
  // Now 0.6 s after the first text but 0.4 s after the second. A first rise still running would
  // have ended by now and set the total back to 0.
  rig.seconds(0.4f);
  EXPECT_TRUE(rig.player->PositiveText) << "the first one's rise ended with it";
  EXPECT_EQ(rig.player->value, 120);
  rig.seconds(0.15f);
  EXPECT_FALSE(rig.player->PositiveText);
  EXPECT_EQ(rig.player->value, 0);
}

TEST(RunnerScoreText, NegativeDuringAPositiveShowsTheSum) {
  RunnerRig rig;
  rig.frames(1);
  rig.player->PositiveTexPro(60);
  rig.seconds(0.1f);
  // Both kinds of text add to the same total, without a sign: 60 and 200 show as 260, and the 10
  // that follows makes 270.
  rig.player->NegativeTexPro(200);
  ASSERT_TRUE(rig.player->PositiveText);
  GameObject& negative = rig.player->NegativeText->gameObject();
  EXPECT_EQ(negative.name(), "NegativeText");
  EXPECT_EQ(shown(negative), "260");
  EXPECT_EQ(negative.transform().parent(), rig.body);
  rig.player->NegativeTexPro(10);
  EXPECT_EQ(shown(rig.player->NegativeText->gameObject()), "270");
  EXPECT_EQ(rig.player->NegativeText->parent(), rig.body) << "negative texts always go under the first child";
}

TEST(RunnerScoreText, TextReplacedInTheFrameTheOldOneEndsItsRiseStays) {
  // Find the frame in which a text's rise ends.
  int riseFrames = 0;
  {
    RunnerRig rig;
    rig.frames(1);
    rig.player->PositiveTexPro(60);
    // The limit of 100 frames keeps the test from hanging if the text never goes.
    while (rig.player->PositiveText && riseFrames < 100) {
      rig.frames(1);
      ++riseFrames;
    }
  }
  // Repeats the steps of the first rig exactly, since the frame count holds just for the same
  // start.
  RunnerRig rig;
  rig.frames(1);
  rig.player->PositiveTexPro(60);
  // Stops one frame short of the end, so the new text arrives while the old rise has a single
  // frame left.
  rig.frames(riseFrames - 1);
  rig.player->PositiveTexPro(60);
  // This is the frame in which the old rise would have finished. If it still ran, it would clear
  // the new text and the total of 120.
  rig.frames(1);
  ASSERT_TRUE(rig.player->PositiveText);
  EXPECT_EQ(shown(rig.player->PositiveText->gameObject()), "120");
  EXPECT_EQ(rig.player->value, 120);
}

}  // namespace
}  // namespace bd::testing
