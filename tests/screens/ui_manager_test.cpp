// The four screens, the lose sequence and its timing, and the in-game consent button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "flow/game_fixture.h"
#include "keys/stored_keys.h"

namespace bd::testing {
namespace {

using ::testing::ElementsAre;

// Stands in for the runner, which starts the lose and win sequences under itself.
class SequenceHost : public Behaviour {};

// Fixture with a camera and a UI manager, plus helpers that read and set the four screens as one
// list in a fixed order.
class UIManagerTest : public GameShell {
 protected:
  void SetUp() override {
    addCamera();
    addUIManager();
  }
  bool shown(const char* name) { return screen(name)->activeSelf(); }
  // The four screens' own flags: start, in-game, win, lose.
  std::vector<bool> screens() { return {shown("StartScreen"), shown("InGameScreen"), shown("GameWinScreen"), shown("GameOverScreen")}; }
  // Takes exactly four values in the order of screens(); a shorter list would be read past its
  // end.
  void setScreens(std::vector<bool> on) {
    const char* names[] = {"StartScreen", "InGameScreen", "GameWinScreen", "GameOverScreen"};
    for (int i = 0; i < 4; ++i) screen(names[i])->setActive(on[i]);
  }
  GameObject& runnerHoldingTheCamera() {
    GameObject& runner = scene.createObject("Runner");
    runner.transform().setPosition(Vec3(3, 1, 40));
    runner.transform().setEulerAngles(Vec3(0, 90, 0));
    cameraObject->transform().setParent(&runner.transform(), false);
    // With the runner at (3, 1, 40) and turned by 90 degrees, this offset puts the camera at about
    // (-4, 6, 40) in the world. World and local position differ clearly, so a detach that kept the
    // local values would be noticed.
    cameraObject->transform().setLocalPosition(Vec3(0, 5, -7));
    return runner;
  }
};

TEST_F(UIManagerTest, EachOperationSetsOnlyTheScreensItNames) {
  struct Case {
    const char* name;
    void (UIManager::*op)();
    std::vector<bool> before, after;
  };
  // Each "before" holds the opposite of what the operation sets on its own screens, so an
  // operation that did nothing would fail. The remaining screens must come out as they went in.
  const Case cases[] = {
      {"ShowStartScreen", &UIManager::ShowStartScreen, {false, true, true, true}, {true, false, true, true}},
      {"ShowInGameScreen", &UIManager::ShowInGameScreen, {true, false, false, true}, {false, true, false, true}},
      {"DisAbleScrWinLose", &UIManager::DisAbleScrWinLose, {true, true, true, true}, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    setScreens(c.before);
    std::invoke(c.op, *ui);
    EXPECT_EQ(screens(), c.after) << c.name;
  }
}

TEST_F(UIManagerTest, DisAbleScrWinLoseDetachesTheCameraWhereItStands) {
  runnerHoldingTheCamera();
  const Vec3 position = cameraObject->transform().position();
  const Quat rotation = cameraObject->transform().rotation();
  setScreens({false, true, false, false});
  // Taken after setScreens, whose own switches would otherwise be counted.
  const size_t from = events.size();
  ui->DisAbleScrWinLose();
  EXPECT_EQ(cameraObject->transform().parent(), nullptr);
  EXPECT_NEAR(glm::distance(cameraObject->transform().position(), position), 0.0f, 1e-4f);
  // A quaternion and its negative describe the same rotation, so the sign of the dot product is
  // dropped.
  EXPECT_NEAR(std::abs(glm::dot(cameraObject->transform().rotation(), rotation)), 1.0f, 1e-5f);
  EXPECT_TRUE(lines("active", from).empty()) << "both result screens were hidden already";
}

TEST_F(UIManagerTest, LoseShowsTheLoseScreenAfterItsDelayOverTheInGameScreen) {
  for (float delay : {1.0f, 5.0f}) {
    // A new runner for each delay; this also puts the camera back under a parent after the
    // previous pass detached it.
    GameObject& runner = runnerHoldingTheCamera();
    // Starts with the win screen on and the lose screen off, so the sequence has to change both
    // while the in-game screen stays.
    setScreens({false, true, true, false});
    runner.addComponent<SequenceHost>().startSequence(ui->Lose(delay));
    // The checks sit 0.05 s before and 0.05 s after the delay. Until it has passed, the camera
    // must stay with the runner too.
    seconds(delay - 0.05f);
    EXPECT_FALSE(shown("GameOverScreen")) << delay;
    EXPECT_NE(cameraObject->transform().parent(), nullptr);
    seconds(0.1f);
    EXPECT_EQ(screens(), (std::vector<bool>{false, true, false, true})) << delay;
    EXPECT_EQ(cameraObject->transform().parent(), nullptr);
    scene.destroy(runner);
    frames(1);
  }
}

TEST_F(UIManagerTest, ALoseWaitingWhenItsRunnerGoesShowsNothing) {
  GameObject& runner = scene.createObject("Runner");
  // The sequence belongs to the runner's component, so it ends when the runner is destroyed,
  // halfway through its delay.
  runner.addComponent<SequenceHost>().startSequence(ui->Lose(1.0f));
  seconds(0.5f);
  scene.destroy(runner);
  // 2.5 s in total, well past the 1 s delay, so a surviving sequence would have shown its screen.
  seconds(2.0f);
  EXPECT_FALSE(shown("GameOverScreen"));
}

TEST_F(UIManagerTest, ConsentButtonStoresAcceptAndRaisesTheBarFromWhereItStands) {
  // A partly filled bar and a full one: the splash screen must stay equally long for both.
  for (float fillBefore : {0.4f, 1.0f}) {
    ui->splashloading->fillAmount = fillBefore;
    setScreens({false, true, false, false});
    ui->ConsentAccepted();
    EXPECT_EQ(store().getInt(keys::Accept), 1);
    EXPECT_TRUE(shown("StartScreen"));
    EXPECT_FALSE(shown("InGameScreen"));
    EXPECT_TRUE(shown("splashScreen"));
    frames(1);
    EXPECT_GE(ui->splashloading->fillAmount, fillBefore) << "no reset to 0";
    // With the frame before it, this ends just short of 3 s, and the next step goes just past it.
    // A bar that starts full does not shorten the wait.
    seconds(2.9f);
    EXPECT_TRUE(shown("splashScreen")) << fillBefore;
    seconds(0.15f);
    EXPECT_FALSE(shown("splashScreen")) << fillBefore;
    EXPECT_FLOAT_EQ(ui->splashloading->fillAmount, 1.0f);
  }
}

}  // namespace
}  // namespace bd::testing
