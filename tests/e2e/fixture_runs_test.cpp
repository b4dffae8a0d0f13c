// The app's wiring, on the small fixture scenes of tests/e2e/content: a consent scene with the
// privacy popup, and a game scene with the ad manager, analytics and a crate falling through a
// trigger volume.
#include "app_process.h"

namespace e2e {
namespace {

// Puts the fixture content ahead of each test's own options and expects a zero exit, the only case
// in which runGame fills in the trace.
class FixtureRun : public AppTest {
 protected:
  AppResult run(const std::string& scenario, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = fixtureContent();
    args.insert(args.end(), extra.begin(), extra.end());
    AppResult r = runHeadless(scenario, args);
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions returning
    // void.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r;
  }
};

TEST_F(FixtureRun, TraceLinesCarryFrameTimeAndKindInOrderAndEndWithTheStore) {
  const AppResult r = run("fixture_consent.jsonl", {"--network", "offline"});
  const auto& lines = r.trace.lines();
  ASSERT_GE(lines.size(), 3u);
  // frame and time hold the previous line's values. Equal values pass, since several lines can
  // belong to one frame; only a step backwards fails.
  int64_t frame = 0;
  double time = 0;
  for (const Json& line : lines) {
    ASSERT_TRUE(line["frame"].is_number_integer()) << line;
    ASSERT_TRUE(line["t"].is_number()) << line;
    ASSERT_TRUE(line["kind"].is_string()) << line;
    EXPECT_GE(line["frame"].get<int64_t>(), frame) << line;
    EXPECT_GE(line["t"].get<double>(), time) << line;
    frame = line["frame"];
    time = line["t"];
  }
  EXPECT_EQ(lines.front()["kind"], "scene");
  EXPECT_EQ(lines.back()["kind"], "end");
  // With no --seconds the run ends shortly after the last step (0.55 s).
  EXPECT_GT(time, 0.55);
  // The upper bound catches a run that keeps going long after its scenario has finished.
  EXPECT_LT(time, 3.0);
}

TEST_F(FixtureRun, FirstLaunchWaitsForAnAcceptWithNetworkThenLoadsTheGameScene) {
  const AppResult r = run("fixture_consent.jsonl", {"--network", "offline"});
  const TraceFile& t = r.trace;
  const int popup = t.find("active", {{"object", "privacyPopup"}, {"value", true}});
  ASSERT_GE(popup, 0) << "the popup never showed";
  EXPECT_EQ(t.lines()[popup]["frame"], 1);

  // The press at 0.2 s, offline, changes nothing; the touch at 0.5 s, online, accepts.
  const int userConsent = t.find("consent", {{"flag", "partner1.userConsent"}, {"value", true}});
  ASSERT_GE(userConsent, 0);
  EXPECT_GE(t.lines()[userConsent]["t"].get<double>(), 0.5);
  const int gdpr = t.find("consent", {{"flag", "partner2.gdprConsent"}, {"value", true}});
  const int accept = t.find("store", {{"key", "accept"}, {"value", 1}});
  const int gameScene = t.find("scene", {{"index", 1}});
  // find gives a negative index when nothing matches. As userConsent is known to be at least 0,
  // this chain proves both the order and that each later line exists.
  EXPECT_LT(userConsent, gdpr);
  EXPECT_LT(gdpr, accept);
  EXPECT_LT(accept, gameScene);
  EXPECT_TRUE(t.has("instantiate", {{"template", "E2e/Game"}}));
  // Compares the whole store, so any extra key written during the run fails too.
  EXPECT_EQ(t.endStore(), Json({{"accept", 1}}));
}

// Both launches name the same store file, and the first must reach the game scene before the
// second can prove anything.
TEST_F(FixtureRun, ConsentIsKeptInTheStoreFileForTheNextLaunch) {
  const std::string store = scratch("prefs.db").string();
  const AppResult first = run("fixture_consent.jsonl", {"--store", store});
  ASSERT_TRUE(first.trace.has("scene", {{"index", 1}}));

  // There is no scenario here whose last step could end the run, so --seconds sets its length.
  const AppResult second = run("", {"--store", store, "--seconds", "0.5"});
  const TraceFile& t = second.trace;
  EXPECT_FALSE(t.has("active", {{"object", "privacyPopup"}, {"value", true}}));
  const int gameScene = t.find("scene", {{"index", 1}});
  ASSERT_GE(gameScene, 0);
  // Frame 1 means that the stored accept skipped the wait for the player altogether.
  EXPECT_EQ(t.lines()[gameScene]["frame"], 1);
  EXPECT_FALSE(t.has("consent")) << "the partners' flags are set only at the accept";
  EXPECT_EQ(t.endStore()["accept"], 1);
}

// The accept preset takes effect at once, as the game scene loads in frame 1. The final store must
// equal the three presets, including the negative Stage, so the run may add or change nothing.
TEST_F(FixtureRun, PresetKeysAreInTheStoreBeforeTheFirstFrame) {
  const AppResult r = run("", {"--set", "accept=1", "--set", "Level=5", "--set", "Stage=-3", "--seconds", "0.2"});
  EXPECT_EQ(r.trace.lines()[r.trace.find("scene", {{"index", 1}})]["frame"], 1);
  EXPECT_EQ(r.trace.endStore(), Json({{"Level", 5}, {"Stage", -3}, {"accept", 1}}));
}

TEST_F(FixtureRun, DumpsGiveComponentFieldsAndObjectPoses) {
  const AppResult r = run("fixture_dump.jsonl", {"--set", "accept=1"});
  const auto ads = r.trace.all("dump", {{"component", "AdsManager"}});
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_EQ(ads[0]["fields"]["RewardedAd_Key"], "e2e-rewarded");
  EXPECT_EQ(ads[0]["fields"]["isReawrdAvailable"], false);

  const auto crate = r.trace.all("dump", {{"object", "Crate"}});
  ASSERT_EQ(crate.size(), 1u);
  EXPECT_EQ(crate[0]["active"], true);
  // Dropped from 3 m, half a second of gravity in the physics world.
  EXPECT_LT(crate[0]["position"][1].get<double>(), 2.0);
  // The fall is straight down, so x is compared exactly, while the height gets only an upper
  // bound.
  EXPECT_EQ(crate[0]["position"][0], 0.0);
}

TEST_F(FixtureRun, TheCrateFallsThroughTheSensorInThePhysicsWorld) {
  const AppResult r = run("", {"--set", "accept=1", "--seconds", "1.2"});
  const int enter = r.trace.find("trigger", {{"event", "enter"}, {"object", "Sensor"}, {"other", "Crate"}});
  const int exit = r.trace.find("trigger", {{"event", "exit"}, {"object", "Sensor"}, {"other", "Crate"}});
  ASSERT_GE(enter, 0);
  // With enter at least 0, a missing exit (negative index) fails here as well.
  EXPECT_GT(exit, enter);
}

// Only ios must log an authorise line, and it must precede initialise. The other two platforms
// must initialise with no authorise line at all.
TEST_F(FixtureRun, AnalyticsStartsAtOnceOrAfterTheTrackingAnswerOnIos) {
  for (const std::string platform : {"desktop", "android", "ios"}) {
    SCOPED_TRACE(platform);
    const AppResult r = run("", {"--set", "accept=1", "--platform", platform, "--seconds", "0.2"});
    const int init = r.trace.find("analytics", {{"action", "initialise"}});
    const int authorise = r.trace.find("analytics", {{"action", "authorise"}});
    ASSERT_GE(init, 0);
    if (platform == "ios") {
      ASSERT_GE(authorise, 0);
      EXPECT_LT(authorise, init);
    } else {
      EXPECT_LT(authorise, 0);
    }
  }
}

TEST_F(FixtureRun, TheAdNetworkFollowsTheAdsOption) {
  struct Case {
    const char* ads;
    std::vector<std::string> events;  // after the request
  };
  // With fill, the first ad runs through to closed, a second request follows and that ad opens
  // too. With nofill nothing loads. With fail the ad loads, but two attempts to show it are
  // refused.
  const Case cases[] = {
      {"fill", {"loaded", "opening", "reward", "closed", "request", "loaded", "opening"}},
      {"nofill", {"failed-to-load"}},
      {"fail", {"loaded", "failed-to-show", "failed-to-show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ads);
    const AppResult r = run("fixture_ad_video.jsonl", {"--set", "accept=1", "--ads", c.ads});
    int at = r.trace.find("ad", {{"event", "request"}, {"unit", "e2e-rewarded"}});
    ASSERT_GE(at, 0);
    for (const std::string& event : c.events) {
      // Searching from at + 1 makes repeated names match separate lines: the two "failed-to-show"
      // entries need two events. Other ad events may lie in between, so this checks order, not
      // adjacency.
      at = r.trace.find("ad", {{"event", event}}, at + 1);
      ASSERT_GE(at, 0) << "no \"" << event << "\" in order";
    }
    // The search above would pass over an unexpected opening, so the two unfilled cases rule it
    // out explicitly.
    if (std::string(c.ads) != "fill") {
      EXPECT_FALSE(r.trace.has("ad", {{"event", "opening"}}));
    }
  }
}

// Uses AppTest directly because FixtureRun's run expects exit code 0, while these runs must end
// with 2. The number after the file name is the offending line, counted from 1.
TEST_F(AppTest, ABadScenarioIsAUsageErrorNamingFileAndLine) {
  struct Case {
    const char* file;
    const char* where;
  };
  for (const Case& c : {Case{"bad_action.jsonl", "bad_action.jsonl:2: unknown action \"jump\""},
                        Case{"bad_json.jsonl", "bad_json.jsonl:3: not valid JSON"},
                        Case{"bad_operation.jsonl", "bad_operation.jsonl:1: component Splash has no operation \"Decline\""}}) {
    SCOPED_TRACE(c.file);
    const AppResult r = runHeadless(c.file);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find(c.where), std::string::npos) << r.output;
  }
}

TEST_F(AppTest, ABadCommandLineIsAUsageError) {
  // Each pair is one option with a bad value. For --set these are a missing '=', a value that is
  // not a number, an empty key and 99999999999, which is beyond the 32-bit maximum of 2147483647.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--set", "Level"}, {"--set", "Level=five"}, {"--set", "=3"}, {"--set", "Level=99999999999"},
           {"--ads", "sometimes"}, {"--platform", "console"}, {"--network", "maybe"}, {"--scenario", "no-such-file.jsonl"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const AppResult r = runHeadless("", args);
    EXPECT_EQ(r.exitCode, 2);
    // The message must name the option at fault, so exit code 2 for some unrelated reason does not
    // pass.
    EXPECT_NE(r.output.find(args[0]), std::string::npos) << r.output;
  }
}

}  // namespace
}  // namespace e2e
