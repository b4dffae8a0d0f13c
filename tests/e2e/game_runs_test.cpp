// The game itself, on its own scenes and levels: first launch, the start screen, the first tap,
// progress kept between launches, the network gate's notice and a level skipped through a video.
#include <fstream>
#include <iterator>

#include "app_process.h"

namespace e2e {
namespace {

// Each test launches the real program as a separate run, with a scenario of timed input and
// command-line presets, then judges it from the trace it wrote, its final store and, for windowed
// runs, the files it left. Searches give the position of the first matching trace line, negative
// when there is none, so comparing two positions compares the order of events. Headless tests go
// through one helper that also checks the exit code, while windowed ones check it themselves.
// Tests that launch twice share state only through the scratch folder, so there the order of
// launches matters.
class GameRun : public AppTest {
 protected:
  AppResult run(const std::string& scenario, std::vector<std::string> args = {}) {
    AppResult r = runHeadless(scenario, args);
    // A non-fatal check, because googletest's ASSERT macros need a function returning void. The
    // caller still gets the trace and goes on to its own checks.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r;
  }
  // A position of -1 turns into a huge size_t and at() throws, so callers first assert that the
  // line was found.
  static double timeOf(const TraceFile& t, int line) { return t.lines().at(static_cast<size_t>(line))["t"].get<double>(); }
};

TEST_F(GameRun, FirstLaunchShowsTheConsentPopupThenTheGameSceneAfterAccepting) {
  const AppResult r = run("game_first_launch.jsonl");
  const TraceFile& t = r.trace;
  const int popup = t.find("active", {{"object", "privacyPopup"}, {"value", true}});
  const int accept = t.find("store", {{"key", "accept"}, {"value", 1}});
  const int gameScene = t.find("scene", {{"index", 1}});
  ASSERT_GE(popup, 0);
  ASSERT_GE(accept, 0) << "the finger on ACCEPT did not accept";
  EXPECT_LT(popup, accept);
  EXPECT_LT(t.find("consent", {{"flag", "partner1.userConsent"}, {"value", true}}), accept);
  EXPECT_GT(gameScene, accept);
  EXPECT_GT(t.find("instantiate", {{"template", "Levels/Level 1"}}), gameScene);

  // The loading splash covers the first 3 s of the game scene, then the start screen shows.
  const int splashOn = t.find("active", {{"object", "splashScreen"}, {"value", true}});
  // This takes the first hide in the whole trace, so the order check below also fails if the
  // splash is hidden before it is ever shown.
  const int splashOff = t.find("active", {{"object", "splashScreen"}, {"value", false}});
  ASSERT_GT(splashOn, gameScene);
  ASSERT_GT(splashOff, splashOn);
  EXPECT_NEAR(timeOf(t, splashOff) - timeOf(t, splashOn), 3.0, 0.05);
  EXPECT_TRUE(t.has("dump", {{"object", "StartScreen"}, {"active", true}}));
}

TEST_F(GameRun, TheStartScreenShowsLevelOneOnAFreshStore) {
  // Presetting accept=1 stands in for an earlier consent, which is why the popup must stay away.
  // Level is left unset, and the label must then read LEVEL 1.
  const AppResult r = run("", {"--set", "accept=1", "--seconds", "0.5"});
  EXPECT_TRUE(r.trace.has("text", {{"object", "LevelText"}, {"value", "LEVEL 1"}}));
  EXPECT_TRUE(r.trace.has("sky", {{"material", "Levels/Mats/Sunset1"}}));
  EXPECT_FALSE(r.trace.has("active", {{"object", "privacyPopup"}, {"value", true}}));
}

TEST_F(GameRun, ATapStartsTheRun) {
  const AppResult r = run("game_tap_to_start.jsonl", {"--set", "accept=1"});
  const TraceFile& t = r.trace;
  const auto managers = t.all("dump", {{"component", "GameManager"}});
  // The scenario dumps the manager twice, once on each side of the tap. The count is asserted
  // first because both entries are indexed below.
  ASSERT_EQ(managers.size(), 2u);
  EXPECT_EQ(managers[0]["fields"]["IsStart"], false);
  EXPECT_EQ(managers[1]["fields"]["IsStart"], true);

  const int inGame = t.find("active", {{"object", "InGameScreen"}, {"value", true}});
  ASSERT_GE(inGame, 0);
  // The screen may not open before 3.4 s, which is past the 3 s that the loading splash covers.
  EXPECT_GE(timeOf(t, inGame), 3.4);
  EXPECT_GE(t.find("active", {{"object", "StartScreen"}, {"value", false}}), 0);

  const auto player = t.all("dump", {{"component", "Player"}});
  ASSERT_EQ(player.size(), 1u);
  EXPECT_GT(player[0]["fields"]["distanceTravelled"].get<double>(), 0.5) << "the runner did not move after the tap";
}

TEST_F(GameRun, ProgressIsKeptAcrossTwoLaunchesInTheStoreFile) {
  const std::string store = scratch("prefs.db").string();
  const AppResult first = run("game_next_level.jsonl", {"--store", store, "--set", "accept=1"});
  // The stored counter starts from zero while names and labels start from one: a stored 1 means
  // Level 2 and the label LEVEL 2 on the next launch.
  EXPECT_EQ(first.trace.endStore()["Level"], 1);
  EXPECT_EQ(first.trace.endStore()["Stage"], 1);

  // No accept preset this time: the consent, like the level, has to come from the store file the
  // first launch left.
  const AppResult second = run("", {"--store", store, "--seconds", "0.5"});
  EXPECT_FALSE(second.trace.has("active", {{"object", "privacyPopup"}, {"value", true}}));
  EXPECT_TRUE(second.trace.has("instantiate", {{"template", "Levels/Level 2"}}));
  EXPECT_TRUE(second.trace.has("text", {{"object", "LevelText"}, {"value", "LEVEL 2"}}));
  EXPECT_FALSE(second.trace.has("instantiate", {{"template", "Levels/Level 1"}}));
}

// Launched offline with progress: the notice and the player's level on the label while the build
// waits, and the build by itself within a second of the network's return.
TEST_F(GameRun, OfflineTheStartScreenSaysSoUntilTheNetworkReturnsAndTheLevelBuildsByItself) {
  const AppResult r =
      run("game_offline_notice.jsonl", {"--set", "accept=1", "--set", "Level=3", "--set", "Stage=3", "--network", "offline"});
  const TraceFile& t = r.trace;
  const int shown = t.find("active", {{"object", "NoInternetNotice"}, {"value", true}});
  ASSERT_GE(shown, 0);
  const int label = t.find("text", {{"object", "LevelText"}, {"value", "LEVEL 4"}});
  ASSERT_GE(label, 0) << "the label names the player's level while the build waits";
  // The label has to be right almost from launch, long before the build, so it cannot depend on
  // the level having been built.
  EXPECT_LT(timeOf(t, label), 0.1);
  const int built = t.find("instantiate", {{"template", "Levels/Level 4"}});
  ASSERT_GT(built, shown) << "offline, no level is built";
  EXPECT_GE(timeOf(t, built), 3.5);
  EXPECT_LE(timeOf(t, built), 4.5) << "within a second of the network's return";
  const int hidden = t.find("active", {{"object", "NoInternetNotice"}, {"value", false}});
  EXPECT_GT(hidden, shown);
  // The notice goes first and the level follows, so the two never overlap.
  EXPECT_LT(hidden, built);
  // Exactly one build: waiting for the network must not leave a second copy of the level behind.
  EXPECT_EQ(t.all("instantiate", {{"template", "Levels/Level 4"}}).size(), 1u);
  EXPECT_FALSE(t.has("store", {{"key", "Level"}})) << "the counters stay as they were";
}

TEST_F(GameRun, AVideoClosedForASkipBuildsTheNextLevel) {
  const AppResult r = run("game_skip_by_video.jsonl", {"--set", "accept=1"});
  const TraceFile& t = r.trace;
  const int opening = t.find("ad", {{"event", "opening"}});
  const int closed = t.find("ad", {{"event", "closed"}});
  ASSERT_GE(opening, 0);
  ASSERT_GT(closed, opening);
  // The search starts at the closing of the video, so a build made before it would not count.
  const int next = t.find("instantiate", {{"template", "Levels/Level 2"}}, closed);
  ASSERT_GT(next, closed);
  // The new counter is stored before the level is built. Stored 1 matches the template
  // Levels/Level 2.
  EXPECT_LT(t.find("store", {{"key", "Level"}, {"value", 1}}, closed), next);
  EXPECT_EQ(t.endStore()["Level"], 1);
  EXPECT_EQ(t.endStore()["Stage"], 1);
  EXPECT_TRUE(t.has("text", {{"object", "LevelText"}, {"value", "LEVEL 2"}}));
  EXPECT_TRUE(t.has("dump", {{"object", "StartScreen"}, {"active", true}}));
}

TEST_F(GameRun, OnAndroidTheFirstStageAsksTheStoreReviewServiceElsewhereTheRateUsScreen) {
  const AppResult android = run("", {"--set", "accept=1", "--set", "Stage=1", "--platform", "android", "--seconds", "0.5"});
  const int request = android.trace.find("review", {{"action", "request"}});
  ASSERT_GE(request, 0);
  EXPECT_GT(android.trace.find("review", {{"action", "launch"}}), request);
  EXPECT_FALSE(android.trace.has("active", {{"object", "RateUsScr"}, {"value", true}}));

  const AppResult desktop = run("", {"--set", "accept=1", "--set", "Stage=1", "--platform", "desktop", "--seconds", "0.5"});
  // With no fields given, a review line of any action would match, so neither a request nor a
  // launch may appear.
  EXPECT_FALSE(desktop.trace.has("review"));
  EXPECT_TRUE(desktop.trace.has("active", {{"object", "RateUsScr"}, {"value", true}}));
}

TEST_F(GameRun, TheSameScenarioAndSeedWriteTheSameTrace) {
  const AppResult first = run("game_tap_to_start.jsonl", {"--set", "accept=1", "--seed", "7"});
  const AppResult second = run("game_tap_to_start.jsonl", {"--set", "accept=1", "--seed", "7"});
  // Two empty or nearly empty traces would also be equal, so the comparison counts only once the
  // run has logged something.
  ASSERT_GT(first.trace.lines().size(), 10u);
  // Whole lines are compared, times included, so an event that merely moves to another frame fails
  // the test too.
  EXPECT_EQ(first.trace.lines(), second.trace.lines());
}

TEST_F(GameRun, InAWindowThePlayersDataIsKeptNextToTheStore) {
  const std::filesystem::path shot = scratch("game.png");
  // The screenshot is due at 0.7 s, inside the 0.8 s run. Accept is not preset, since the scenario
  // itself has to give the consent.
  const AppResult r = runWindowed("game_accept_in_window.jsonl", {"--store", scratch("data/prefs.db").string(), "--seconds", "0.8",
                                                                  "--screenshot", shot.string(), "--at", "0.7"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(r.trace.has("scene", {{"index", 1}}));
  EXPECT_EQ(r.trace.endStore()["accept"], 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch("data/prefs.db")));
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch("data/consent.db")));
  std::ifstream analytics(scratch("data/analytics.log"));
  std::string firstEvent;
  // If the log is missing or empty, firstEvent stays empty and the check below fails.
  std::getline(analytics, firstEvent);
  EXPECT_NE(firstEvent.find("initialise"), std::string::npos) << firstEvent;
  EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string, which the size check on the first shot rules out.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(GameRun, WhatAWindowDrawsIsKeptNextToTheStoreAndDrawsTheSameFromThere) {
  const std::filesystem::path drawn = scratch("data/drawn");
  // The consent popup, its buttons and texts: sprites and glyphs drawn at start-up.
  auto shoot = [&](const std::string& name) {
    // Dropping the store makes each launch a first one, so the same consent popup is drawn. The
    // drawn folder is kept, so only the cache differs between shots.
    std::filesystem::remove(scratch("data/prefs.db"));
    const std::filesystem::path shot = scratch(name);
    const AppResult r = runWindowed("", {"--store", scratch("data/prefs.db").string(), "--seconds", "0.3", "--screenshot", shot.string(), "--at", "0.2"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return fileBytes(shot);
  };
  const std::string drawnFresh = shoot("fresh.png");
  ASSERT_GT(drawnFresh.size(), 1000u);
  size_t entries = 0;
  // The comparison yields 0 or 1, so the sum counts just the files ending in .cache.
  for (const auto& entry : std::filesystem::directory_iterator(drawn)) entries += entry.path().extension() == ".cache";
  EXPECT_GE(entries, 1u) << "what the build could not make: the driver's shader binaries";
  EXPECT_EQ(shoot("kept.png"), drawnFresh) << "from the cache";
  for (const auto& entry : std::filesystem::directory_iterator(drawn)) {
    std::string bytes = fileBytes(entry.path());
    // XOR with a nonzero mask changes the byte whatever it was, 0x00 becoming 0x5a for instance,
    // while the length stays the same. The damage therefore shows in the content, not in the file
    // size.
    bytes[bytes.size() - 1] ^= 0x5a;
    // Opening for output empties the file, so its bytes are read beforehand. The temporary stream
    // closes at the end of this statement, which puts the damaged entry in place before the next
    // launch.
    std::ofstream(entry.path(), std::ios::binary) << bytes;
  }
  EXPECT_EQ(shoot("damaged.png"), drawnFresh) << "every entry damaged: drawn again";
}

}  // namespace
}  // namespace e2e
