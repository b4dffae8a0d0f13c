// The local ad network as a player sees it: the overlay with its countdown, its small early close
// control and its close button over the paused, muted game that gets no touches, and the
// notifications it sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/ads.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/src/ui_input.h"
#include "platform/bindings/local/local_ad_network.h"

namespace bd {
namespace {

using ::testing::ElementsAre;

// Drives a whole engine with headless sound and device through simulated time and watches rewarded
// videos from outside. Each callback of a video adds a word to one list, so comparing that list
// checks both which notifications came and their order, while a trace sink gathers the engine's
// events beside it. A typical test lets the one-second load pass, shows the video, ends it by
// touch, by call or by destroying its overlay, and then checks that clock, sound and touches are
// back with the game. Overlay elements are looked up by name in the scene, so the tests depend on
// those names.
class LocalAdNetworkTest : public ::testing::Test {
 protected:
  // Stays first: the module references below are initialised from it, in declaration order.
  Engine engine;
  HeadlessAudio& audio = engine.addModule<HeadlessAudio>();
  HeadlessDevice& device = engine.addModule<HeadlessDevice>(engine);
  UiInput& ui = engine.addModule<UiInput>();
  LocalAdNetwork& network = engine.addModule<LocalAdNetwork>(engine);
  std::vector<std::string> notes;
  std::vector<TraceEvent> trace;

  LocalAdNetworkTest() {
    engine.trace().setSink([this](const TraceEvent& e) { trace.push_back(e); });
  }

  // The callbacks are set before load(), and they capture the fixture, not the video, so the
  // returned pointer can be the test's last hold on it. A failed load leaves no note, since no
  // callback for it is set here.
  std::shared_ptr<RewardedAd> video(const std::string& unit = "unit") {
    auto v = network.createRewardedAd(unit);
    v->onLoaded = [this] { notes.push_back("loaded"); };
    v->onOpening = [this] { notes.push_back("opening"); };
    v->onFailedToShow = [this](const std::string& e) { notes.push_back("failed: " + e); };
    v->onUserEarnedReward = [this](const AdReward&) { notes.push_back("reward"); };
    v->onClosed = [this] { notes.push_back("closed"); };
    v->load(AdRequest{});
    return v;
  }
  // The screen point of an element's centre (in a 1080 x 1920 window the canvas is the screen).
  Vec2 onScreen(const char* name) {
    const Vec3 p = find(name)->transform().position();
    // Canvas positions count from the centre with y up, touches from the top left with y down: (0,
    // -640) becomes (540, 1600).
    return Vec2(540 + p.x, 960 - p.y);
  }
  // A finger's tap: down one frame, up the next.
  void tap(Vec2 at) {
    // Press and release each get a frame of their own, so a tap also moves the video on by two
    // frames.
    engine.input().feedDown(at);
    runFrames(engine, 1);
    engine.input().feedUp();
    runFrames(engine, 1);
  }
  // The fields of the traced "closed" events.
  std::vector<std::string> closedLines() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : trace) {
      // The kind is tested first because only an "ad" event is known to carry a string in its
      // first field; std::get throws on another type.
      if (e.kind != "ad" || std::get<std::string>(e.fields[0].second.value) != "closed") continue;
      std::string line;
      // Only the keys are joined, not the values: "unit" in a line is the field's name, whatever
      // ad unit the test used.
      for (const auto& [key, value] : e.fields) line += (line.empty() ? "" : " ") + key;
      out.push_back(line);
    }
    return out;
  }
  GameObject* find(const char* name) { return engine.scene().find(name); }
  // Needs the overlay to be up, as the label is used without a null check.
  std::string countdown() { return find("AdVideoCountdown")->getComponent<Text>()->text; }
  bool closeShown() { return find("AdVideoClose") != nullptr; }
};

TEST_F(LocalAdNetworkTest, AVideoLoadsAfterASecondAndPlaysOverThePausedGame) {
  auto v = video();
  // The two waits bracket the one-second load: not ready at 0.95, ready at 1.05.
  runSeconds(engine, 0.95f);
  EXPECT_FALSE(v->isLoaded());
  runSeconds(engine, 0.1f);
  ASSERT_TRUE(v->isLoaded());
  EXPECT_THAT(notes, ElementsAre("loaded"));

  // Read after the load, because the game clock runs until show().
  const double gameTime = engine.clock().time();
  v->show();
  EXPECT_FALSE(v->isLoaded()) << "a shown video is used up";
  ASSERT_NE(find("AdVideoOverlay"), nullptr);
  EXPECT_EQ(countdown(), "Reward in 5");
  EXPECT_FALSE(closeShown());
  EXPECT_TRUE(audio.paused());
  // Half of the five seconds is left, and the label reads 3 for 2.5.
  runSeconds(engine, 2.5f);
  EXPECT_EQ(countdown(), "Reward in 3");
  EXPECT_NEAR(network.countdownLeft(), 2.5f, 0.02f);
  EXPECT_DOUBLE_EQ(engine.clock().time(), gameTime) << "game time stands still under the video";
  // In total 5.05 seconds, just past the end; the reward comes here, before any close.
  runSeconds(engine, 2.55f);
  EXPECT_EQ(countdown(), "Reward earned");
  EXPECT_TRUE(closeShown());
  EXPECT_THAT(notes, ElementsAre("loaded", "opening", "reward"));

  // The player taps the close button.
  const Button* close = find("AdVideoClose")->getComponent<Button>();
  ASSERT_NE(close, nullptr);
  // Presses the button directly, without a touch. No frame runs before the checks below, so the
  // close must take effect within the press.
  EXPECT_TRUE(pressButton(*find("AdVideoClose")));
  EXPECT_THAT(notes, ElementsAre("loaded", "opening", "reward", "closed"));
  EXPECT_EQ(find("AdVideoOverlay"), nullptr) << "hidden";
  EXPECT_EQ(engine.clock().timeScale(), 1.0f);
  EXPECT_FALSE(audio.paused());
  runFrames(engine, 1);
  EXPECT_GT(engine.clock().time(), gameTime);
}

TEST_F(LocalAdNetworkTest, OverlayCoversTheGameAndTakesItsTouches) {
  GameObject& gameCanvas = engine.scene().createObject("GameCanvas");
  gameCanvas.addComponent<Canvas>();
  GameObject& skip = engine.scene().createObject("Skip", &gameCanvas.transform());
  skip.addComponent<UiRect>().size = Vec3(300, 300, 0);
  skip.addComponent<Image>();
  skip.addComponent<Button>();
  auto v = video();
  runSeconds(engine, 1.0f);
  EXPECT_EQ(buttonAt(engine.scene(), Vec2(0, 0)), skip.getComponent<Button>());
  v->show();
  runFrames(engine, 1);
  EXPECT_EQ(buttonAt(engine.scene(), Vec2(0, 0)), nullptr) << "the panel is drawn over the game's button";
  // Jumps to the end of the countdown; the close button is there at once, with no frame in
  // between.
  network.finishCountdown();
  EXPECT_EQ(buttonAt(engine.scene(), Vec2(0, -640)), find("AdVideoClose")->getComponent<Button>());
}

TEST_F(LocalAdNetworkTest, AnEarlyCloseEndsTheVideoWithoutTheReward) {
  auto v = video();
  runSeconds(engine, 1.0f);
  v->show();
  runSeconds(engine, 1.0f);
  network.closeVideo();
  // Runs past the five-second mark, where a countdown left running would still give the reward.
  runSeconds(engine, 6.0f);
  EXPECT_THAT(notes, ElementsAre("loaded", "opening", "closed"));
  EXPECT_FALSE(network.videoPlaying());
}

TEST_F(LocalAdNetworkTest, TheSmallCloseControlAppearsAfterThreeSecondsAndGivesUpTheReward) {
  auto v = video();
  runSeconds(engine, 1.0f);
  v->show();
  runSeconds(engine, 2.9f);
  EXPECT_EQ(find("AdVideoEarlyClose"), nullptr) << "not in the first seconds";
  // A fixed point, since onScreen() needs an element that exists; it is (450, 850) on the canvas.
  tap(Vec2(990, 110));
  EXPECT_TRUE(network.videoPlaying()) << "a tap where it will be closes nothing";
  // With the 2.9 seconds and the tap's two frames, this passes the three-second mark.
  runSeconds(engine, 0.1f);
  ASSERT_NE(find("AdVideoEarlyClose"), nullptr);
  EXPECT_FALSE(closeShown()) << "the big close button waits for the end";
  const Vec2 corner = onScreen("AdVideoEarlyClose");
  EXPECT_GT(corner.x, 900.0f);
  EXPECT_LT(corner.y, 200.0f) << "in the top right corner";

  tap(corner);
  EXPECT_FALSE(network.videoPlaying());
  EXPECT_FALSE(engine.input().gameTouchesHeld());
  EXPECT_EQ(engine.clock().timeScale(), 1.0f);
  // Passes the end of the original countdown, so a late reward would show in the notes.
  runSeconds(engine, 3.0f);
  EXPECT_THAT(notes, ElementsAre("loaded", "opening", "closed")) << "no reward, then or later";
  EXPECT_THAT(closedLines(), ElementsAre("event unit early"));
}

TEST_F(LocalAdNetworkTest, AtTheEndTheSmallControlMakesWayForTheCloseButtonAndTheCloseIsNotEarly) {
  auto v = video();
  runSeconds(engine, 1.0f);
  v->show();
  runSeconds(engine, 5.1f);
  EXPECT_EQ(find("AdVideoEarlyClose"), nullptr);
  ASSERT_TRUE(closeShown());
  // A real touch, unlike pressButton(): the overlay must receive it while the game's touches are
  // held.
  tap(onScreen("AdVideoClose"));
  EXPECT_THAT(notes, ElementsAre("loaded", "opening", "reward", "closed"));
  EXPECT_THAT(closedLines(), ElementsAre("event unit"));
}

TEST_F(LocalAdNetworkTest, OnlyAPlayingVideoHoldsTheGamesTouches) {
  auto v = video();
  runSeconds(engine, 1.0f);
  // Applies to one show only: the second show() below succeeds without resetting it.
  network.settings().failNextShow = true;
  v->show();
  EXPECT_FALSE(engine.input().gameTouchesHeld()) << "a video that failed to show holds nothing";
  v->show();
  EXPECT_TRUE(engine.input().gameTouchesHeld());
  runSeconds(engine, 1.0f);
  network.closeVideo();
  EXPECT_FALSE(engine.input().gameTouchesHeld());
}

TEST_F(LocalAdNetworkTest, AVideoWhoseOverlayIsDestroyedEndsAndGivesTheGameBack) {
  // Also when a script ends the countdown of the video no one can see any more.
  for (bool finishedAfter : {false, true}) {
    SCOPED_TRACE(finishedAfter ? "finished after the loss" : "lost mid-video");
    notes.clear();
    auto v = video();
    runSeconds(engine, 1.0f);
    v->show();
    runSeconds(engine, 1.0f);
    // The network is not told of this; the touches must be free one frame later.
    engine.scene().destroy(*find("AdVideoOverlay"));
    runFrames(engine, 1);
    EXPECT_FALSE(engine.input().gameTouchesHeld());
    // The video has not yet closed here, so ending the countdown still earns the reward, and
    // "closed" follows it.
    if (finishedAfter) network.finishCountdown();
    runFrames(engine, 1);
    EXPECT_FALSE(network.videoPlaying());
    EXPECT_EQ(engine.clock().timeScale(), 1.0f);
    EXPECT_FALSE(audio.paused());
    if (finishedAfter)
      EXPECT_THAT(notes, ElementsAre("loaded", "opening", "reward", "closed"));
    else
      EXPECT_THAT(notes, ElementsAre("loaded", "opening", "closed"));
  }

  // The next video brings a new overlay.
  auto next = video();
  runSeconds(engine, 1.0f);
  next->show();
  EXPECT_NE(find("AdVideoOverlay"), nullptr);
  EXPECT_TRUE(engine.input().gameTouchesHeld());
}

TEST_F(LocalAdNetworkTest, LoadsFailWithoutANetworkAnAdUnitOrAFill) {
  struct Case {
    const char* name;
    std::string unit;
    bool online, fill;
  };
  // Each case breaks exactly one of the three conditions.
  const Case cases[] = {{"offline", "unit", false, true}, {"no unit", "", true, true}, {"no fill", "unit", true, false}};
  for (const Case& c : cases) {
    notes.clear();
    // Set before video(), which starts the load at once, so the whole load runs under the case's
    // conditions.
    device.overrideNetwork(c.online);
    network.settings().fill = c.fill;
    auto v = video(c.unit);
    runSeconds(engine, 2.0f);
    EXPECT_FALSE(v->isLoaded()) << c.name;
    v->show();
    EXPECT_THAT(notes, ElementsAre("failed: no video is loaded")) << c.name;
    EXPECT_EQ(find("AdVideoOverlay"), nullptr) << c.name;
  }
}

TEST_F(LocalAdNetworkTest, AFailedShowKeepsTheVideoLoaded) {
  auto v = video();
  runSeconds(engine, 1.0f);
  network.settings().failNextShow = true;
  v->show();
  EXPECT_TRUE(v->isLoaded());
  EXPECT_FALSE(network.videoPlaying());
  // The same video plays without a second load, hence the single "loaded" below.
  v->show();
  EXPECT_TRUE(network.videoPlaying());
  EXPECT_THAT(notes, ElementsAre("loaded", "failed: the video could not be shown", "opening"));
}

TEST_F(LocalAdNetworkTest, NotificationsComeInTheFrameUpdateAndADroppedVideoSaysNothing) {
  bool initialised = false;
  network.initialize([&] { initialised = true; });
  EXPECT_FALSE(initialised);
  auto v = video();
  runFrames(engine, 1);
  EXPECT_TRUE(initialised);
  // Only one frame of the one-second load has passed, so the video is dropped while loading; the
  // two seconds after it cover the moment "loaded" would have come.
  v.reset();
  runSeconds(engine, 2.0f);
  EXPECT_TRUE(notes.empty());
}

TEST_F(LocalAdNetworkTest, TheOverlayOutlivesASceneLoadDuringAVideo) {
  // The loader builds nothing, so an overlay found after the load can only be the one already
  // playing.
  engine.setSceneLoader([](Engine&, int) {});
  auto v = video();
  runSeconds(engine, 1.0f);
  v->show();
  engine.loadScene(1);
  runFrames(engine, 1);
  ASSERT_NE(find("AdVideoOverlay"), nullptr);
  network.finishCountdown();
  EXPECT_TRUE(pressButton(*find("AdVideoClose")));
  EXPECT_THAT(notes, ElementsAre("loaded", "opening", "reward", "closed"));
}

}  // namespace
}  // namespace bd
