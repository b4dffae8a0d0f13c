// The game shell on the real scenes and levels, reached through scenario calls: consent, level
// numbering and wrap, the network gate, the review rule, the three switches, the lose and win
// sequences and a level skipped through a rewarded video.
#include <fstream>
#include <string>
#include <vector>

#include "app_process.h"

namespace e2e {
namespace {

class ShellRun : public AppTest {
 protected:
  AppResult run(const std::string& scenario, std::vector<std::string> args) {
    AppResult r = runHeadless(scenario, std::move(args));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r;
  }
};

double timeOf(const TraceFile& t, int line) { return t.lines().at(static_cast<size_t>(line))["t"].get<double>(); }
int frameOf(const TraceFile& t, int line) { return t.lines().at(static_cast<size_t>(line))["frame"].get<int>(); }

// Index of the first line at or after `seconds` of game time (the trace's size when there is none).
int firstLineAt(const TraceFile& t, double seconds) {
  const auto& lines = t.lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i]["t"].get<double>() >= seconds - 1e-4) return static_cast<int>(i);
  return static_cast<int>(lines.size());
}

// Indices of the lines of this kind and fields in [from, to); to -1 is the end of the trace.
std::vector<int> linesOf(const TraceFile& t, const std::string& kind, const Json& fields = Json::object(), int from = 0,
                         int to = -1) {
  std::vector<int> out;
  for (int i = t.find(kind, fields, from); i >= 0 && (to < 0 || i < to); i = t.find(kind, fields, i + 1)) out.push_back(i);
  return out;
}

// Values of the store writes of one key from line `from` on, in order.
std::vector<int> storeWrites(const TraceFile& t, const std::string& key, int from) {
  std::vector<int> values;
  for (int i : linesOf(t, "store", {{"key", key}}, from)) values.push_back(t.lines()[static_cast<size_t>(i)]["value"].get<int>());
  return values;
}

// Level templates built from line `from` on.
std::vector<std::string> levelsBuilt(const TraceFile& t, int from) {
  std::vector<std::string> built;
  for (int i : linesOf(t, "instantiate", Json::object(), from)) {
    const std::string name = t.lines()[static_cast<size_t>(i)]["template"].get<std::string>();
    if (name.rfind("Levels/", 0) == 0) built.push_back(name);
  }
  return built;
}

// --- consent -----------------------------------------------------------------------------------

TEST_F(ShellRun, AcceptOfflineDoesNothingAcceptOnlineLoadsTheGameWhoseSplashShowsFor3Seconds) {
  const AppResult r = run("shell_consent_offline_then_online.jsonl", {"--network", "offline", "--seconds", "4"});
  const TraceFile& t = r.trace;
  ASSERT_GE(t.find("active", {{"object", "privacyPopup"}, {"value", true}}), 0) << "a fresh store shows the privacy popup";

  // The press at 0.2 s, offline, leaves everything as it was.
  const int online = firstLineAt(t, 0.4);
  EXPECT_TRUE(linesOf(t, "store", Json::object(), 0, online).empty());
  EXPECT_TRUE(linesOf(t, "consent", Json::object(), 0, online).empty());
  EXPECT_TRUE(linesOf(t, "scene", {{"index", 1}}, 0, online).empty());
  EXPECT_FALSE(t.has("active", {{"object", "privacyPopup"}, {"value", false}}));

  // The press at 0.5 s, online: both partners' flags, then "accept", then the game scene.
  const int accept = t.find("store", {{"key", "accept"}, {"value", 1}});
  ASSERT_GE(accept, online);
  EXPECT_NEAR(timeOf(t, accept), 0.5, 1e-3);
  const int partner1 = t.find("consent", {{"flag", "partner1.userConsent"}, {"value", true}});
  const int partner2 = t.find("consent", {{"flag", "partner2.gdprConsent"}, {"value", true}});
  ASSERT_GE(partner1, online);
  EXPECT_LT(partner1, partner2);
  EXPECT_LT(partner2, accept);
  const int gameScene = t.find("scene", {{"index", 1}});
  ASSERT_GT(gameScene, accept);
  EXPECT_EQ(levelsBuilt(t, gameScene), std::vector<std::string>{"Levels/Level 1"});

  const int splashOn = t.find("active", {{"object", "splashScreen"}, {"value", true}}, gameScene);
  const int splashOff = t.find("active", {{"object", "splashScreen"}, {"value", false}}, gameScene);
  ASSERT_GE(splashOn, 0);
  ASSERT_GT(splashOff, splashOn);
  EXPECT_NEAR(timeOf(t, splashOff) - timeOf(t, splashOn), 3.0, 0.02);
  EXPECT_EQ(t.endStore()["accept"], 1);
}

TEST_F(ShellRun, AStoredTwoIsNoConsentAndThePolicyLinkStoresNothing) {
  const AppResult r = run("shell_privacy_policy_twice.jsonl", {"--set", "accept=2"});
  const TraceFile& t = r.trace;
  EXPECT_TRUE(t.has("active", {{"object", "privacyPopup"}, {"value", true}}));
  EXPECT_EQ(t.all("url", {{"address", "https://bullion-dash.example/privacy"}}).size(), 2u);
  EXPECT_FALSE(t.has("store"));
  EXPECT_FALSE(t.has("scene", {{"index", 1}}));
  EXPECT_FALSE(t.has("active", {{"object", "privacyPopup"}, {"value", false}}));
  EXPECT_EQ(t.endStore()["accept"], 2);
}

TEST_F(ShellRun, TheInGameConsentShowsTheSplashFor3SecondsFromAFullBar) {
  // At 3.5 s the loading splash has filled its bar and gone.
  const AppResult r = run("shell_consent_in_game.jsonl", {"--set", "accept=1", "--seconds", "7"});
  const TraceFile& t = r.trace;
  const int from = firstLineAt(t, 3.5);
  const int on = t.find("active", {{"object", "splashScreen"}, {"value", true}}, from);
  const int off = t.find("active", {{"object", "splashScreen"}, {"value", false}}, from);
  ASSERT_GE(on, 0);
  ASSERT_GT(off, on);
  EXPECT_NEAR(timeOf(t, off) - timeOf(t, on), 3.0, 0.02);
  EXPECT_GE(t.find("store", {{"key", "accept"}, {"value", 1}}, from), 0);
  EXPECT_FALSE(t.has("consent")) << "the in-game consent sets no partner flags";
}

// --- level numbering and wrap ------------------------------------------------------------------

struct NumberingCase {
  const char* name;
  int storedLevel, storedStage;
  const char* scenario;  // one GameManager call at 3.5 s; empty: the first build alone
  std::vector<int> levelWrites, stageWrites;
  int templateNumber;
  const char* label;
};

class LevelNumbering : public ShellRun, public testing::WithParamInterface<NumberingCase> {};

TEST_P(LevelNumbering, BuildsTheTemplateAndSkyOfTheStoredLevelAndLabelsTheStage) {
  const NumberingCase& c = GetParam();
  const bool called = *c.scenario != '\0';
  const AppResult r = run(c.scenario, {"--set", "accept=1", "--set", "Level=" + std::to_string(c.storedLevel), "--set",
                                       "Stage=" + std::to_string(c.storedStage), "--seconds", called ? "4" : "0.5"});
  const TraceFile& t = r.trace;
  const int from = called ? firstLineAt(t, 3.5) : 0;
  ASSERT_LT(from, static_cast<int>(t.lines().size()));

  const std::string number = std::to_string(c.templateNumber);
  EXPECT_EQ(storeWrites(t, "Level", from), c.levelWrites);
  EXPECT_EQ(storeWrites(t, "Stage", from), c.stageWrites);
  EXPECT_EQ(levelsBuilt(t, from), std::vector<std::string>{"Levels/Level " + number});
  EXPECT_GE(t.find("sky", {{"material", "Levels/Mats/Sunset" + number}}, from), 0);
  EXPECT_GE(t.find("text", {{"object", "LevelText"}, {"value", c.label}}, from), 0);
  if (called) {
    EXPECT_GE(t.find("destroy", {{"object", "GenerateLevels"}}, from), 0) << "the old level stays";
  }

  const Json store = t.endStore();
  EXPECT_EQ(store["Level"], c.levelWrites.empty() ? c.storedLevel : c.levelWrites.back());
  EXPECT_EQ(store["Stage"], c.stageWrites.empty() ? c.storedStage : c.stageWrites.back());
}

INSTANTIATE_TEST_SUITE_P(
    Shell, LevelNumbering,
    testing::Values(NumberingCase{"NextFromTheFirstLevel", 0, 0, "shell_next_level.jsonl", {1}, {1}, 2, "LEVEL 2"},
                    NumberingCase{"NextFromLevel19BuildsTheLastTemplate", 19, 19, "shell_next_level.jsonl", {20}, {20}, 21, "LEVEL 21"},
                    NumberingCase{"NextFromLevel20WrapsToTemplate6", 20, 20, "shell_next_level.jsonl", {21, 5}, {21}, 6, "LEVEL 22"},
                    NumberingCase{"SkipFromLevel20WrapsToTemplate6", 20, 20, "shell_skip_level.jsonl", {21, 5}, {21}, 6, "LEVEL 22"},
                    NumberingCase{"RestartWritesNothing", 7, 30, "shell_restart_game.jsonl", {}, {}, 8, "LEVEL 31"},
                    NumberingCase{"Level21AtLaunchWrapsBeforeTheFirstBuild", 21, 40, "", {5}, {}, 6, "LEVEL 41"}),
    [](const testing::TestParamInfo<NumberingCase>& info) { return std::string(info.param.name); });

// --- network gate ------------------------------------------------------------------------------

struct GateCase {
  int storedLevel;
  bool builds;
};

class NetworkGateAtLaunch : public ShellRun, public testing::WithParamInterface<GateCase> {};

TEST_P(NetworkGateAtLaunch, OfflineOnlyTheFirstTemplateIsBuilt) {
  const GateCase& c = GetParam();
  const AppResult r =
      run("", {"--set", "accept=1", "--set", "Level=" + std::to_string(c.storedLevel), "--network", "offline", "--seconds", "0.5"});
  const TraceFile& t = r.trace;
  // The build's resets run before the gate either way.
  EXPECT_GE(t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "play"}, {"clip", "firstbackground"}}), 0);
  EXPECT_GE(t.find("tweens", {{"action", "play"}}), 0);
  EXPECT_GE(t.find("active", {{"object", "splashScreen"}, {"value", true}}), 0);

  const std::string number = std::to_string(c.storedLevel + 1);
  if (c.builds) {
    EXPECT_EQ(levelsBuilt(t, 0), std::vector<std::string>{"Levels/Level " + number});
    EXPECT_TRUE(t.has("text", {{"object", "LevelText"}, {"value", "LEVEL 1"}}));
    EXPECT_FALSE(t.has("active", {{"object", "NoInternetNotice"}, {"value", true}}));
  } else {
    EXPECT_TRUE(levelsBuilt(t, 0).empty());
    EXPECT_FALSE(t.has("sky"));
    EXPECT_TRUE(t.has("text", {{"object", "LevelText"}, {"value", "LEVEL 1"}})) << "the player's level (stage 0)";
    EXPECT_TRUE(t.has("active", {{"object", "NoInternetNotice"}, {"value", true}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, NetworkGateAtLaunch, testing::Values(GateCase{0, true}, GateCase{1, false}, GateCase{3, false}, GateCase{20, false}),
                         [](const testing::TestParamInfo<GateCase>& info) {
                           return "Level" + std::to_string(info.param.storedLevel) + (info.param.builds ? "Builds" : "Waits");
                         });

// NEXT offline counts the level and keeps the old one until the network returns; then the level
// the counters name is built by itself, and the counters are not moved again.
TEST_F(ShellRun, NextLevelOfflineCountsTheLevelAndBuildsItWhenTheNetworkReturns) {
  const AppResult r = run("shell_next_level_offline.jsonl", {"--set", "accept=1", "--network", "offline", "--seconds", "7"});
  const TraceFile& t = r.trace;
  const int from = firstLineAt(t, 3.5);
  const int online = firstLineAt(t, 5.0);
  EXPECT_EQ(levelsBuilt(t, 0), (std::vector<std::string>{"Levels/Level 1", "Levels/Level 2"}));
  EXPECT_EQ(levelsBuilt(t, online), std::vector<std::string>{"Levels/Level 2"}) << "Level 1 waits for the network";
  EXPECT_EQ(storeWrites(t, "Level", from), std::vector<int>{1});
  EXPECT_EQ(storeWrites(t, "Stage", from), std::vector<int>{1});
  const int destroyed = t.find("destroy", {{"object", "GenerateLevels"}});
  EXPECT_GE(destroyed, online);
  EXPECT_EQ(linesOf(t, "text", {{"object", "LevelText"}}, from, online).size(), 1u);
  EXPECT_GE(t.find("text", {{"object", "LevelText"}, {"value", "LEVEL 2"}}, from), 0) << "the label names the level that waits";
  EXPECT_GE(t.find("active", {{"object", "NoInternetNotice"}, {"value", true}}, from), 0);
  const int built = t.find("instantiate", {{"template", "Levels/Level 2"}});
  EXPECT_LE(timeOf(t, built) - 5.0, 1.0) << "within a second of the network's return";
  EXPECT_EQ(t.endStore()["Level"], 1);
  EXPECT_EQ(t.endStore()["Stage"], 1);
}

// --- review rule -------------------------------------------------------------------------------

enum class Reviewer { Desktop, DesktopRated, Android };

class ReviewRule : public ShellRun, public testing::WithParamInterface<Reviewer> {};

TEST_P(ReviewRule, PromptsAtStageOneAndEveryFifthStage) {
  // The launch builds stage 0; from 3.5 s on, every 0.2 s, the prompt is dismissed and the next
  // level built, up to stage 15.
  const Reviewer reviewer = GetParam();
  std::vector<std::string> args = {"--set", "accept=1", "--seconds", "6.8", "--platform",
                                   reviewer == Reviewer::Android ? "android" : "desktop"};
  if (reviewer == Reviewer::DesktopRated) args.insert(args.end(), {"--set", "RateUs=1"});
  const AppResult r = run("shell_review_stages.jsonl", args);
  const TraceFile& t = r.trace;
  const std::vector<int> stageWrites = storeWrites(t, "Stage", 0);
  ASSERT_EQ(stageWrites, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

  const std::vector<int> builds = linesOf(t, "store", {{"key", "Stage"}});
  for (int stage = 0; stage <= 15; ++stage) {
    // The lines of this stage's build, up to the next one.
    const int from = stage == 0 ? 0 : builds[static_cast<size_t>(stage - 1)];
    const int to = stage == 15 ? -1 : builds[static_cast<size_t>(stage)];
    const bool promptStage = stage == 1 || (stage >= 1 && stage % 5 == 0);
    const bool rateUsShown = !linesOf(t, "active", {{"object", "RateUsScr"}, {"value", true}}, from, to).empty();
    const std::vector<int> requests = linesOf(t, "review", {{"action", "request"}}, from, to);
    const std::vector<int> launches = linesOf(t, "review", {{"action", "launch"}}, from, to);
    switch (reviewer) {
      case Reviewer::Desktop:
        EXPECT_EQ(rateUsShown, promptStage) << "stage " << stage;
        EXPECT_TRUE(requests.empty()) << "stage " << stage;
        break;
      case Reviewer::DesktopRated:
        EXPECT_FALSE(rateUsShown) << "stage " << stage << ": a player who chose to rate is not asked again";
        EXPECT_TRUE(requests.empty()) << "stage " << stage;
        break;
      case Reviewer::Android:
        EXPECT_FALSE(rateUsShown) << "stage " << stage;
        EXPECT_EQ(requests.size(), promptStage ? 1u : 0u) << "stage " << stage;
        EXPECT_EQ(launches.size(), requests.size()) << "stage " << stage;
        if (promptStage && !launches.empty()) {
          EXPECT_LT(requests.front(), launches.front()) << "stage " << stage;
        }
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, ReviewRule, testing::Values(Reviewer::Desktop, Reviewer::DesktopRated, Reviewer::Android),
                         [](const testing::TestParamInfo<Reviewer>& info) {
                           return std::string(info.param == Reviewer::Desktop        ? "Desktop"
                                              : info.param == Reviewer::DesktopRated ? "DesktopRated"
                                                                                     : "Android");
                         });

struct RateAnswerCase {
  const char* name;
  const char* scenario;  // an answer at 3.5 s, a restart at 3.6 s
  bool askedAgain;
};

class RateAnswer : public ShellRun, public testing::WithParamInterface<RateAnswerCase> {};

TEST_P(RateAnswer, OnlyRatingStopsThePromptAtTheNextQualifyingBuild) {
  const RateAnswerCase& c = GetParam();
  const AppResult r = run(c.scenario, {"--set", "accept=1", "--set", "Stage=5", "--platform", "desktop", "--seconds", "4"});
  const TraceFile& t = r.trace;
  const int shown = t.find("active", {{"object", "RateUsScr"}, {"value", true}});
  const int answered = t.find("active", {{"object", "RateUsScr"}, {"value", false}});
  ASSERT_GE(shown, 0);
  ASSERT_GT(answered, shown);
  EXPECT_NEAR(timeOf(t, answered), 3.5, 1e-3);
  EXPECT_EQ(t.find("active", {{"object", "RateUsScr"}, {"value", true}}, answered) >= 0, c.askedAgain);
  EXPECT_EQ(levelsBuilt(t, answered), std::vector<std::string>{"Levels/Level 1"}) << "the restart rebuilds the level";
  const Json store = t.endStore();
  EXPECT_EQ(store.contains("RateUs"), !c.askedAgain);
  if (!c.askedAgain) {
    EXPECT_EQ(store["RateUs"], 1);
    EXPECT_TRUE(t.has("url", {{"address", "https://bullion-dash.example/rate"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, RateAnswer,
                         testing::Values(RateAnswerCase{"Later", "shell_rate_later_then_restart.jsonl", true},
                                         RateAnswerCase{"RateNow", "shell_rate_now_then_restart.jsonl", false}),
                         [](const testing::TestParamInfo<RateAnswerCase>& info) { return std::string(info.param.name); });

// --- the three switches ------------------------------------------------------------------------

struct SwitchCase {
  const char* key;
  const char* scenario;  // the probe at 3.5 s, the switch's button at 3.6 s, the probe again at 3.7 s
  const char* probeKind;
  Json probe;
};

class StoredSwitch : public ShellRun, public testing::WithParamInterface<SwitchCase> {};

TEST_P(StoredSwitch, ASevenCountsAsOffAndTheButtonStoresZero) {
  const SwitchCase& c = GetParam();
  const AppResult r = run(c.scenario, {"--set", "accept=1", "--set", std::string(c.key) + "=7", "--seconds", "4"});
  const TraceFile& t = r.trace;
  const int flip = t.find("store", {{"key", c.key}});
  ASSERT_GE(flip, 0) << "the button did not flip " << c.key;
  EXPECT_EQ(t.lines()[static_cast<size_t>(flip)]["value"], 0);
  EXPECT_NEAR(timeOf(t, flip), 3.6, 1e-3);
  EXPECT_TRUE(linesOf(t, c.probeKind, c.probe, 0, flip).empty()) << c.key << " 7 is off";
  EXPECT_GE(t.find(c.probeKind, c.probe, flip), 0) << c.key << " 0 is on";
  EXPECT_EQ(t.endStore()[c.key], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, StoredSwitch,
    testing::Values(SwitchCase{"Sound", "shell_switch_sound.jsonl", "audio",
                               {{"source", "audiosource"}, {"action", "oneshot"}, {"clip", "Coinsnd"}}},
                    SwitchCase{"Vibrate", "shell_switch_vibrate.jsonl", "vibrate", {{"ms", 1}}},
                    // Music's probe is the level build's first background clip.
                    SwitchCase{"Music", "shell_switch_music.jsonl", "audio", {{"source", "BackGround_AudioSource"}, {"action", "play"}}}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.key); });

TEST_F(ShellRun, MusicOffSilencesBothMusicSourcesAndLeavesTheEffects) {
  // 3.2 s the x4 path's two music layers; 3.5 s music off; 3.6 s restart and 3.7 s the x4 path
  // again, both silent; 3.9 s music on.
  const AppResult r = run("shell_music_off.jsonl", {"--set", "accept=1", "--seconds", "4"});
  const TraceFile& t = r.trace;
  ASSERT_GE(t.find("audio", {{"source", "Pool_AudioSource"}, {"action", "play"}, {"clip", "Pool_Foot"}}), 0);
  const int off = t.find("store", {{"key", "Music"}, {"value", 1}});
  const int on = t.find("store", {{"key", "Music"}, {"value", 0}});
  ASSERT_GE(off, 0);
  ASSERT_GT(on, off);
  EXPECT_GT(t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "disable"}}, off), off);
  EXPECT_GT(t.find("audio", {{"source", "Pool_AudioSource"}, {"action", "disable"}}, off), off);
  EXPECT_TRUE(linesOf(t, "audio", {{"action", "play"}}, off, on).empty()) << "no music while it is off";
  EXPECT_EQ(levelsBuilt(t, off), std::vector<std::string>{"Levels/Level 1"}) << "the restart built the level";
  EXPECT_EQ(linesOf(t, "audio", {{"clip", "Clicksnd"}, {"action", "oneshot"}}, off).size(), 2u) << "effects do not follow music";

  // Music back on: both sources enabled, the first background clip restarts, the pool layer is
  // only enabled.
  EXPECT_GE(t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "enable"}}, on), 0);
  EXPECT_GE(t.find("audio", {{"source", "Pool_AudioSource"}, {"action", "enable"}}, on), 0);
  EXPECT_GE(t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "play"}, {"clip", "firstbackground"}}, on), 0);
  EXPECT_LT(t.find("audio", {{"source", "Pool_AudioSource"}, {"action", "play"}}, on), 0);
}

TEST_F(ShellRun, TheSettingsButtonAlternatesThePanelStartingWithHide) {
  const AppResult r = run("shell_settings_thrice.jsonl", {"--set", "accept=1", "--seconds", "4"});
  std::vector<bool> shows;
  for (const Json& line : r.trace.all("anim", {{"object", "SettingsPanel"}, {"flag", "Show"}})) shows.push_back(line["value"].get<bool>());
  EXPECT_EQ(shows, (std::vector<bool>{false, true, false}));
}

// --- lose sequence -----------------------------------------------------------------------------

TEST_F(ShellRun, TheLoseScreenOpensOneSecondAfterTheCrashUnlessTheLevelIsRebuiltMeanwhile) {
  // A tap and nothing else: the runner, never steered, runs into hazards down the middle of the
  // first level until one finds it with nothing left to lose.
  const Json loseSound = {{"source", "audiosource"}, {"action", "oneshot"}, {"clip", "LoseSound"}};
  const AppResult played = run("shell_tap_and_run.jsonl", {"--set", "accept=1", "--seconds", "24"});
  const TraceFile& t = played.trace;
  const int crash = t.find("audio", loseSound);
  ASSERT_GE(crash, 0) << "the untouched runner never crashed";
  const int lost = t.find("active", {{"object", "GameOverScreen"}, {"value", true}});
  ASSERT_GT(lost, crash);
  EXPECT_EQ(frameOf(t, lost) - frameOf(t, crash), 60);
  EXPECT_TRUE(linesOf(t, "active", {{"object", "GameOverScreen"}}, 0, lost).empty());
  EXPECT_FALSE(t.has("active", {{"object", "GameWinScreen"}, {"value", true}}));
  EXPECT_FALSE(t.has("active", {{"object", "InGameScreen"}, {"value", false}})) << "the in-game screen stays under it";
  EXPECT_EQ(t.all("audio", loseSound).size(), 1u);

  // The same run, restarted half-way through the lose sequence's wait.
  const double restartAt = timeOf(t, crash) + 0.5;
  const std::filesystem::path scenario = scratch("restart_in_lose_wait.jsonl");
  {
    std::ifstream tap(sourceFile("scenarios/shell_tap_and_run.jsonl"));
    std::ofstream out(scenario);
    out << tap.rdbuf() << "\n{\"at\": " << restartAt << ", \"do\": \"call\", \"component\": \"GameManager\", \"op\": \"RestartGame\"}\n";
  }
  const AppResult restarted =
      run("", {"--scenario", scenario.string(), "--set", "accept=1", "--seconds", std::to_string(restartAt + 1.5)});
  const TraceFile& u = restarted.trace;
  const int restart = firstLineAt(u, restartAt);
  EXPECT_EQ(u.find("audio", loseSound), crash) << "the two runs part before the restart";
  EXPECT_EQ(levelsBuilt(u, restart), std::vector<std::string>{"Levels/Level 1"});
  EXPECT_FALSE(u.has("active", {{"object", "GameOverScreen"}, {"value", true}}));
}

// --- win sequence and triple claim -------------------------------------------------------------

TEST_F(ShellRun, TheWinScreenBanksTheRewardFliesTenSoundingCoinsAndTheTripleClaimTenMore) {
  // 3.2 s the runner lands on the first stair (an ordinary landing: the walk-off starts `win`);
  // 13 s the triple claim, with its video; 13.5 s its reward; 14 s the video is closed; 14.5 s a
  // second press.
  const AppResult r = run("shell_win_triple_claim.jsonl", {"--set", "accept=1", "--set", "CoinBarUp=40", "--seconds", "15.5"});
  const TraceFile& t = r.trace;
  const int opened = t.find("active", {{"object", "GameWinScreen"}, {"value", true}});
  ASSERT_GE(opened, 0) << "no win screen";
  const int frame = frameOf(t, opened);

  // All the win does after its wait happens in one frame: the reward shown (0: no finish line was
  // crossed), the total banked, ten coins, the screen.
  const int reward = t.find("text", {{"object", "CoinBar_WinScreen"}, {"value", "0"}});
  const int banked = t.find("store", {{"key", "CoinBarUp"}, {"value", 40}});
  ASSERT_GE(reward, 0);
  ASSERT_GE(banked, 0);
  EXPECT_EQ(frameOf(t, reward), frame);
  EXPECT_EQ(frameOf(t, banked), frame);
  const auto coins = linesOf(t, "instantiate", {{"template", "Prefabs/UI/RewardCoin"}}, reward, opened);
  EXPECT_EQ(coins.size(), 10u);
  EXPECT_FALSE(t.has("active", {{"object", "GameOverScreen"}, {"value", true}}));

  // The counter shows the stored total with the claim button 0.6 s later; the ten coins land
  // together 0.8 s after their first frame, each with its sound.
  const int counter = t.find("text", {{"object", "CoinBarUp"}, {"value", "40"}}, opened);
  const int claimShown = t.find("active", {{"object", "WinClaim_Btn"}, {"value", true}}, opened);
  ASSERT_GE(counter, 0);
  EXPECT_EQ(frameOf(t, counter) - frame, 36);
  EXPECT_EQ(frameOf(t, claimShown), frameOf(t, counter));
  const Json coinSound = {{"source", "audiosource"}, {"action", "oneshot"}, {"clip", "Coinsnd"}};
  const int press = t.find("log", {{"text", "Reward function call..."}});
  ASSERT_GT(press, claimShown) << "the triple claim was not pressed";
  const auto firstLanding = linesOf(t, "audio", coinSound, opened, press);
  ASSERT_EQ(firstLanding.size(), 10u);
  EXPECT_EQ(frameOf(t, firstLanding.front()), frameOf(t, firstLanding.back()));
  EXPECT_NEAR(timeOf(t, firstLanding.front()) - timeOf(t, opened), 0.8, 0.02);

  // The triple claim: a video that earns no skip; nothing at the press, then at the video's reward
  // ten more coins, the total plus three times the reward (0 here) and the counter showing it.
  int coinsAtPress = 0;
  for (int i : linesOf(t, "instantiate", {{"template", "Prefabs/UI/RewardCoin"}}, opened)) coinsAtPress += frameOf(t, i) == frameOf(t, press);
  EXPECT_EQ(coinsAtPress, 0) << "nothing is paid at the press";
  EXPECT_GE(t.find("ad", {{"event", "opening"}}, press), 0);
  const int earned = t.find("ad", {{"event", "reward"}}, press);
  ASSERT_GE(earned, 0);
  const auto paidCoins = linesOf(t, "instantiate", {{"template", "Prefabs/UI/RewardCoin"}}, press);
  ASSERT_EQ(paidCoins.size(), 10u) << "one payment for the two presses";
  EXPECT_EQ(frameOf(t, paidCoins.front()), frameOf(t, earned));
  EXPECT_EQ(storeWrites(t, "CoinBarUp", banked + 1), std::vector<int>{40});
  const int counterNow = t.find("text", {{"object", "CoinBarUp"}, {"value", "40"}}, earned);
  ASSERT_GE(counterNow, 0);
  EXPECT_EQ(frameOf(t, counterNow), frameOf(t, earned)) << "the counter shows the new total at once";
  const int closed = t.find("ad", {{"event", "closed"}}, press);
  ASSERT_GE(closed, 0);
  const auto secondLanding = linesOf(t, "audio", coinSound, press);
  ASSERT_EQ(secondLanding.size(), 10u);
  EXPECT_EQ(frameOf(t, secondLanding.front()), frameOf(t, secondLanding.back()));
  EXPECT_EQ(linesOf(t, "ad", {{"event", "opening"}}, press).size(), 1u) << "the second press, after the payment, shows no video";
  EXPECT_TRUE(levelsBuilt(t, closed).empty()) << "the triple claim's video skipped the level";
  EXPECT_GE(t.find("active", {{"object", "ClaimNext"}, {"value", true}}, claimShown), 0);

  const Json store = t.endStore();
  EXPECT_EQ(store["CoinBarUp"], 40);
  EXPECT_FALSE(store.contains("Level"));
  EXPECT_FALSE(store.contains("Stage"));
}

TEST_F(ShellRun, ARestartDuringTheWinWaitShowsNoWinScreenAndBanksNothing) {
  // The landing of the test above, restarted at 9 s: inside the 5 s wait of the `win` that the
  // walk-off started (its screen opens just before 12 s).
  const AppResult r = run("shell_win_then_restart.jsonl", {"--set", "accept=1", "--set", "CoinBarUp=40", "--seconds", "12.5"});
  const TraceFile& t = r.trace;
  ASSERT_GE(t.find("audio", {{"clip", "WinSound"}, {"action", "oneshot"}}), 0) << "the runner did not land";
  EXPECT_EQ(levelsBuilt(t, firstLineAt(t, 9.0)), std::vector<std::string>{"Levels/Level 1"});
  EXPECT_FALSE(t.has("active", {{"object", "GameWinScreen"}, {"value", true}}));
  EXPECT_FALSE(t.has("store", {{"key", "CoinBarUp"}}));
  EXPECT_FALSE(t.has("instantiate", {{"template", "Prefabs/UI/RewardCoin"}}));
}

// --- a level skipped through a rewarded video --------------------------------------------------

struct SkipCase {
  const char* name;
  const char* ads;
  const char* scenario;  // a tap at 3.5 s, the skip button at 5 s, the video's end and close
  bool skips;
  bool rewardAvailable;  // the ad manager's flags afterwards
  bool skipArmed;
};

class SkipByVideo : public ShellRun, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkipByVideo, AClosedVideoSkipsTheLevelBeingPlayed) {
  const SkipCase& c = GetParam();
  const AppResult r = run(c.scenario, {"--set", "accept=1", "--set", "Level=4", "--set", "Stage=9", "--ads", c.ads, "--seconds", "7"});
  const TraceFile& t = r.trace;
  const int press = t.find("log", {{"text", "Reward function call..."}});
  ASSERT_GE(press, 0) << "the skip button was not pressed";
  EXPECT_GE(t.find("active", {{"object", "InGameScreen"}, {"value", true}}), 0);
  // The video holds the game's clock: its lines keep the time of their frame, never an earlier one.
  for (size_t i = 1; i < t.lines().size(); ++i)
    ASSERT_GE(t.lines()[i]["t"].get<double>(), t.lines()[i - 1]["t"].get<double>()) << "trace line " << i;
  const auto ads = t.all("dump", {{"component", "AdsManager"}});
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_EQ(ads[0]["fields"]["isReawrdAvailable"], c.rewardAvailable);
  EXPECT_EQ(ads[0]["fields"]["isSkipVideo"], c.skipArmed);
  const Json store = t.endStore();
  if (!c.skips) {
    EXPECT_FALSE(t.has("ad", {{"event", "closed"}}));
    EXPECT_TRUE(linesOf(t, "store", Json::object(), press).empty());
    EXPECT_TRUE(levelsBuilt(t, press).empty());
    EXPECT_FALSE(t.has("active", {{"object", "InGameScreen"}, {"value", false}}));
    EXPECT_EQ(store["Level"], 4);
    EXPECT_EQ(store["Stage"], 9);
    return;
  }
  const int closed = t.find("ad", {{"event", "closed"}}, press);
  ASSERT_GE(closed, 0);
  EXPECT_GE(t.find("ad", {{"event", "request"}}, closed), closed) << "the next video is asked for at the close";
  const int level = t.find("store", {{"key", "Level"}, {"value", 5}}, closed);
  ASSERT_GE(level, 0) << "the close did not skip";
  EXPECT_LE(frameOf(t, level) - frameOf(t, closed), 1);
  EXPECT_GT(t.find("store", {{"key", "Stage"}, {"value", 10}}, closed), level);
  EXPECT_EQ(levelsBuilt(t, closed), std::vector<std::string>{"Levels/Level 6"});
  EXPECT_GE(t.find("sky", {{"material", "Levels/Mats/Sunset6"}}, closed), 0);
  EXPECT_GE(t.find("text", {{"object", "LevelText"}, {"value", "LEVEL 11"}}, closed), 0);
  EXPECT_GE(t.find("active", {{"object", "StartScreen"}, {"value", true}}, closed), 0);
  EXPECT_GE(t.find("active", {{"object", "InGameScreen"}, {"value", false}}, closed), 0);
  EXPECT_GE(t.find("active", {{"object", "RateUsScr"}, {"value", true}}, closed), 0) << "stage 10 asks for a rating";
  // The camera, held by the runner of the skipped level, is back at its start pose.
  const int camera = t.find("dump", {{"object", "Main Camera"}}, closed);
  ASSERT_GE(camera, 0) << "the camera went down with the old level";
  const Json& at = t.lines()[static_cast<size_t>(camera)]["position"];
  const double start[] = {0.0, 7.0, -9.5};
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(at[i].get<double>(), start[i], 1e-4) << at;
  EXPECT_EQ(store["Level"], 5);
  EXPECT_EQ(store["Stage"], 10);
}

INSTANTIATE_TEST_SUITE_P(Shell, SkipByVideo,
                         testing::Values(SkipCase{"WatchedToTheEnd", "fill", "shell_skip_during_play.jsonl", true, true, false},
                                         SkipCase{"ClosedEarly", "fill", "shell_skip_closed_early.jsonl", true, true, false},
                                         SkipCase{"NoVideoLoaded", "nofill", "shell_skip_during_play.jsonl", false, false, true},
                                         SkipCase{"VideoFailsToShow", "fail", "shell_skip_during_play.jsonl", false, false, true}),
                         [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST_F(ShellRun, ASkipThatFoundNoVideoIsPaidByTheNextVideoShown) {
  // The skip at 0.5 s comes before the first video has loaded; the video shown at 2 s through
  // showRewardedAds is closed at 2.5 s.
  const AppResult r = run("shell_skip_before_the_first_video.jsonl", {"--set", "accept=1", "--seconds", "3.5"});
  const TraceFile& t = r.trace;
  const int press = t.find("log", {{"text", "Reward function call..."}});
  ASSERT_GE(press, 0);
  EXPECT_GE(t.find("ad", {{"event", "request"}}, press), 0);
  const int opening = t.find("ad", {{"event", "opening"}});
  ASSERT_GT(opening, press);
  EXPECT_FALSE(t.has("log", {{"text", "Given Reward"}})) << "the skip itself showed nothing";
  const int closed = t.find("ad", {{"event", "closed"}}, opening);
  ASSERT_GE(closed, 0);
  EXPECT_TRUE(linesOf(t, "store", Json::object(), press, closed).empty());
  EXPECT_EQ(storeWrites(t, "Level", closed), std::vector<int>{1});
  EXPECT_EQ(storeWrites(t, "Stage", closed), std::vector<int>{1});
  EXPECT_EQ(levelsBuilt(t, closed), std::vector<std::string>{"Levels/Level 2"});
}

}  // namespace
}  // namespace e2e
