// The level cycle: what each build shows and stores, the counters and their wrap, the network
// gate, the tap gate, the review rule on desktop, the settings toggle and the store links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "flow/game_fixture.h"
#include "keys/stored_keys.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace bd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GameManagerTest : public GameShell {
 protected:
  // Builds the shell and runs the first frame (the first level build) and the next, so that what
  // the test calls next is not dropped as a second build in the first one's frame.
  void start() {
    addGameManager();
    frames(2);
  }
  std::vector<std::string> builds(size_t from = 0) const { return lines("instantiate", from); }
  std::string label() { return uiText("LevelText").text; }
};

TEST_F(GameManagerTest, FirstFrameBuildsTemplateOneWithItsSkyUnderTheHolder) {
  // Added before start() so that the test holds the camera; addGameManager() then keeps it instead
  // of making its own. The fixture gives it a field of view of 45, so the 60 expected below must
  // come from the build.
  Camera& camera = addCamera();
  start();
  EXPECT_EQ(engine.clock().targetFrameRate(), 60);
  EXPECT_THAT(builds(), ElementsAre("instantiate template=Levels/Level 1"));
  EXPECT_THAT(lines("sky"), ElementsAre("sky material=Levels/Mats/Sunset1"));
  EXPECT_EQ(engine.renderSettings().skyMaterial->name, "Levels/Mats/Sunset1");
  ASSERT_NE(holder(), nullptr);
  // The nesting is controller, holder, level. Each build makes a new holder, so removing the old
  // one takes its level with it.
  EXPECT_EQ(holder()->transform().parent(), &gameObject->transform());
  ASSERT_NE(levelObject(), nullptr);
  EXPECT_EQ(levelObject()->name(), "Level 1");
  EXPECT_EQ(levelObject()->transform().parent(), &holder()->transform());
  EXPECT_EQ(label(), "LEVEL 1");
  EXPECT_TRUE(screen("StartScreen")->activeSelf());
  EXPECT_FALSE(screen("InGameScreen")->activeSelf());
  EXPECT_FALSE(screen("ClaimNext")->activeSelf());
  EXPECT_FALSE(screen("RateUsScr")->activeSelf());
  EXPECT_FALSE(screen("splashScreen")->activeSelf()) << "no consent stored: no splash";
  EXPECT_FALSE(game->IsStart);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 60.0f);
  EXPECT_NEAR(glm::distance(camera.transform().position(), game->Campos), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(camera.transform().eulerAngles(), game->Camrotation), 0.0f, 1e-3f);
  EXPECT_THAT(lines("store"), IsEmpty()) << "a first build writes nothing";
}

TEST_F(GameManagerTest, BuildResetsMusicTweensRewardAndTapGate) {
  start();
  // The lines from here to the music call put the shell into a state that the build has to undo:
  // play begun, coins earned, tweens paused, the claim button shown and another clip playing.
  game->TapFunction();
  ui->Coin = 70;
  engine.tweens().pauseAll();
  screen("ClaimNext")->setActive(true);
  sound->PoolBackground_Music(sound->Pool_Foot);
  // Remembering the event count lets the checks below look at this build alone and leave out what
  // the first build in start() recorded.
  const size_t from = events.size();
  game->RestartGame();
  // ElementsAre checks order as well as content: the pool source is silenced before the background
  // music starts again.
  EXPECT_THAT(lines("audio", from), ElementsAre("audio source=Pool_AudioSource action=disable clip=Pool_Foot",
                                                "audio source=BackGround_AudioSource action=play clip=firstbackground"));
  EXPECT_THAT(lines("tweens", from), ElementsAre("tweens action=play"));
  EXPECT_EQ(ui->Coin, 0);
  EXPECT_FALSE(game->IsStart);
  EXPECT_FALSE(screen("ClaimNext")->activeSelf());
  EXPECT_TRUE(screen("StartScreen")->activeSelf());
}

// Counters before an operation, and what the build that follows it loads and shows.
struct CycleCase {
  const char* name;
  // The two counters play different parts: level picks the template (0 loads "Level 1") and stage
  // gives the label, which shows stage + 1. They drift apart once the level wraps.
  int level, stage;
  // A pointer to the method under test, so that one test body serves next, skip, restart and
  // start.
  void (GameManager::*op)();
  // The values after the operation and its build are both done, so a wrap made by the build is
  // already included.
  int storedLevel, storedStage;
  const char* templatePath;
  const char* sky;
  const char* label;
};

class LevelNumbering : public GameManagerTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(LevelNumbering, CountsWrapsAndBuildsTheNextTemplate) {
  const CycleCase& c = GetParam();
  // The counters go in before start(), because the first build already reads them.
  store().setInt(keys::Level, c.level);
  store().setInt(keys::Stage, c.stage);
  start();
  const size_t from = events.size();
  // No frame is run after this call: the counting and the build both happen before it returns, and
  // the checks below rely on that.
  std::invoke(c.op, *game);
  EXPECT_EQ(store().getInt(keys::Level), c.storedLevel);
  EXPECT_EQ(store().getInt(keys::Stage), c.storedStage);
  EXPECT_THAT(builds(from), ElementsAre(std::string("instantiate template=") + c.templatePath));
  EXPECT_THAT(lines("sky", from), ElementsAre(std::string("sky material=") + c.sky));
  EXPECT_EQ(label(), c.label);
}

// Example of the wrap: level 20 counts to 21, which the build maps to 5, so template 6 is loaded,
// while stage 21 goes on to 22 and shows "LEVEL 23". Level 19 counts to 20 and loads template 21,
// the last one, with no wrap.
INSTANTIATE_TEST_SUITE_P(
    Cycle, LevelNumbering,
    ::testing::Values(CycleCase{"NextFromFresh", 0, 0, &GameManager::NextLevel, 1, 1, "Levels/Level 2", "Levels/Mats/Sunset2", "LEVEL 2"},
                      CycleCase{"NextAfterTheLastTemplateWrapsToSix", 20, 21, &GameManager::NextLevel, 5, 22, "Levels/Level 6",
                                "Levels/Mats/Sunset6", "LEVEL 23"},
                      CycleCase{"NextFromTwentyStoresFiveOnly", 19, 19, &GameManager::NextLevel, 20, 20, "Levels/Level 21",
                                "Levels/Mats/Sunset21", "LEVEL 21"},
                      CycleCase{"SkipCountsLikeNext", 4, 7, &GameManager::SkipLevel, 5, 8, "Levels/Level 6", "Levels/Mats/Sunset6",
                                "LEVEL 9"},
                      CycleCase{"RestartWritesNothing", 3, 3, &GameManager::RestartGame, 3, 3, "Levels/Level 4", "Levels/Mats/Sunset4",
                                "LEVEL 4"},
                      CycleCase{"StartGameBuildsTheSameLevel", 7, 9, &GameManager::StartGame, 7, 9, "Levels/Level 8",
                                "Levels/Mats/Sunset8", "LEVEL 10"}),
    [](const ::testing::TestParamInfo<CycleCase>& i) { return std::string(i.param.name); });

// The level read ahead once a level is won is the one the next level build makes, and each build
// stops a reading ahead that was meant for another.
struct ReadAheadCase {
  const char* name;
  int storedLevel;
  void (GameManager::*op)();
  // The template named by prepareNextLevel(), worked out as if the level counter had already moved
  // on by one.
  const char* readAhead;
  // The template the operation really builds; it differs from the one read ahead when the
  // operation does not count, or when the store has changed since.
  const char* built;
  int storedBeforeTheBuild = -1;  // the store changed after the reading began (-1: left as it is)
};

class NextLevelReadAhead : public GameManagerTest, public ::testing::WithParamInterface<ReadAheadCase> {};

TEST_P(NextLevelReadAhead, NamesTheTemplateOfTheNextBuild) {
  const ReadAheadCase& c = GetParam();
  store().setInt(keys::Level, c.storedLevel);
  start();
  // Called directly here, so the case does not depend on the win screen's timing.
  game->prepareNextLevel();
  EXPECT_EQ(resources.readingAhead, c.readAhead);
  // Changing the store after the reading has begun makes the prediction stale; the build must go
  // by the store and not by what was read ahead.
  if (c.storedBeforeTheBuild >= 0) store().setInt(keys::Level, c.storedBeforeTheBuild);
  const size_t from = events.size();
  std::invoke(c.op, *game);
  EXPECT_THAT(builds(from), ElementsAre(std::string("instantiate template=") + c.built));
  // The fixture empties this string when the reading is stopped, so an empty value proves the stop
  // even where the right template was built.
  EXPECT_EQ(resources.readingAhead, "") << "the build ends the reading ahead";
}

// With 4 stored, the next level is 5 and template 6 is read ahead, but a restart stays on 4 and
// builds template 5. A stored 36 is first mended to 20, so the next one wraps to 5 and loads
// template 6. A late 99 is mended to 19, so the next one is 20 and loads template 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextLevelReadAhead,
    ::testing::Values(ReadAheadCase{"Next", 0, &GameManager::NextLevel, "Levels/Level 2", "Levels/Level 2"},
                      ReadAheadCase{"NextToTheLastTemplate", 19, &GameManager::NextLevel, "Levels/Level 21", "Levels/Level 21"},
                      ReadAheadCase{"NextPastTheLastTemplateWraps", 20, &GameManager::NextLevel, "Levels/Level 6", "Levels/Level 6"},
                      ReadAheadCase{"StoredLevelOutOfRange", 36, &GameManager::NextLevel, "Levels/Level 6", "Levels/Level 6"},
                      ReadAheadCase{"SkipBuildsWhatWasReadAhead", 4, &GameManager::SkipLevel, "Levels/Level 6", "Levels/Level 6"},
                      ReadAheadCase{"RestartDropsIt", 4, &GameManager::RestartGame, "Levels/Level 6", "Levels/Level 5"},
                      ReadAheadCase{"StoredLevelChangedOutOfRangeDropsIt", 4, &GameManager::NextLevel, "Levels/Level 6",
                                    "Levels/Level 21", 99}),
    [](const ::testing::TestParamInfo<ReadAheadCase>& i) { return std::string(i.param.name); });

TEST_F(GameManagerTest, MakingTheGameReadsTheStoredLevelBeforeItsFirstBuild) {
  store().setInt(keys::Level, 7);
  addGameManager();
  // No frame has run yet, so this one step of reading took place while the game controller was
  // being made. A stored 7 names template 8.
  EXPECT_THAT(resources.aheadSteps, ElementsAre("Levels/Level 8")) << "read as the game is made, frames before its build";
  frames(2);
  EXPECT_THAT(builds(), ElementsAre("instantiate template=Levels/Level 8"));
}

TEST_F(GameManagerTest, TheWinScreenOpeningStartsReadingTheNextLevel) {
  // Winning level 6 leads to 7, which loads template 8.
  store().setInt(keys::Level, 6);
  start();
  game->startSequence(ui->win());
  // The two waits, 4.95 s and then 0.1 s, lie on either side of the win screen's opening at about
  // five seconds. Running both at once would hide a reading that starts too early.
  seconds(4.95f);
  EXPECT_EQ(resources.readingAhead, "") << "not while the finale plays";
  seconds(0.1f);
  ASSERT_TRUE(screen("GameWinScreen")->activeSelf());
  EXPECT_EQ(resources.readingAhead, "Levels/Level 8");
}

// A physics world that notes which templates it was asked to make ahead for.
class AheadPhysics : public PhysicsWorld {
 public:
  std::vector<std::string> madeAheadFor;
  // The body, collider and joint calls do nothing: the test needs only the record of what was made
  // ahead.
  void addBody(Rigidbody&) override {}
  void removeBody(Rigidbody&) override {}
  void addCollider(Collider&) override {}
  void removeCollider(Collider&) override {}
  void addJoint(CharacterJoint&) override {}
  void removeJoint(CharacterJoint&) override {}
  void makeAheadFor(const Template& t) override { madeAheadFor.push_back(t.path); }
};

// The next level's ground is made in a frame of the win screen once its template is read, once;
// a level built before the reading ends makes nothing ahead.
struct GroundAheadCase {
  const char* name;
  // When true, a restart comes between the request and the end of the reading, which must cancel
  // the work.
  bool builtBeforeTheRead;
  // The exact list expected, so a template prepared twice fails the test just as a missing one
  // does.
  std::vector<std::string> madeAhead;
};

class GroundMadeAhead : public GameManagerTest, public ::testing::WithParamInterface<GroundAheadCase> {};

TEST_P(GroundMadeAhead, OnceTheNextTemplateIsRead) {
  const GroundAheadCase& c = GetParam();
  // Added before the game controller exists, so it is in place for the whole test.
  AheadPhysics& physics = engine.addModule<AheadPhysics>();
  store().setInt(keys::Level, 2);
  start();
  game->prepareNextLevel();
  // The fixture's read is still empty, so templateIfRead() returns null in each of these frames
  // and there is nothing to make ground from.
  frames(3);
  EXPECT_THAT(physics.madeAheadFor, IsEmpty()) << "not before the template is read";
  if (c.builtBeforeTheRead) {
    game->RestartGame();
    frames(1);
  }
  // From here templateIfRead() hands the template out, as if the reading had just ended. Level 2
  // is stored, so the next is 3 and its template is 4.
  resources.read = "Levels/Level 4";
  // Several frames run on purpose: the work must be done in one of them and not repeated in the
  // others.
  frames(3);
  EXPECT_EQ(physics.madeAheadFor, c.madeAhead);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroundMadeAhead,
                         ::testing::Values(GroundAheadCase{"ReadWhileTheWinScreenShows", false, {"Levels/Level 4"}},
                                           GroundAheadCase{"ALevelBuiltFirst", true, {}}),
                         [](const ::testing::TestParamInfo<GroundAheadCase>& i) { return std::string(i.param.name); });

TEST_F(GameManagerTest, NextFromTwentyHoldsTwentyOneUntilTheBuildMapsItToFive) {
  store().setInt(keys::Level, 20);
  store().setInt(keys::Stage, 20);
  start();
  const size_t from = events.size();
  game->NextLevel();
  // The counter is stored as 21 first and mapped to 5 by the build afterwards, so anything
  // watching the store sees both values. The label uses the stage, 21 + 1.
  EXPECT_THAT(lines("store", from), ElementsAre("store key=Level value=21", "store key=Stage value=21", "store key=Level value=5"));
  EXPECT_EQ(label(), "LEVEL 22");
}

TEST_F(GameManagerTest, OldHolderGoesAtTheEndOfTheFrameAndTheCameraIsDetachedFirst) {
  start();
  frames(1);
  // These references turn false once their object is destroyed, which lets the test ask about the
  // old objects after they are gone.
  Ref<GameObject> oldHolder = holder();
  Ref<GameObject> oldLevel = levelObject();
  // The runner has taken the camera, as it does on its first frame.
  GameObject* runner = oldLevel->transform().find("Runner") ? &oldLevel->transform().find("Runner")->gameObject() : nullptr;
  ASSERT_NE(runner, nullptr);
  cameraObject->transform().setParent(&runner->transform(), true);

  game->NextLevel();
  // Checked before the frame ends: the camera has to leave the old level at once, or it would be
  // destroyed together with the runner it hangs from.
  EXPECT_EQ(cameraObject->transform().parent(), nullptr);
  EXPECT_TRUE(oldHolder) << "destruction waits for the end of the frame";
  EXPECT_TRUE(oldLevel);
  frames(1);
  EXPECT_FALSE(oldHolder);
  EXPECT_FALSE(oldLevel);
  ASSERT_NE(holder(), nullptr);
  EXPECT_EQ(levelObject()->name(), "Level 2");
  EXPECT_NE(engine.mainCamera(), nullptr);
}

TEST_F(GameManagerTest, SkipDuringPlayKeepsTheCameraAndEndsOnTheStartScreen) {
  start();
  frames(1);
  game->TapFunction();
  // The camera hangs from the runner of the level about to be removed, as it does in play.
  cameraObject->transform().setParent(&levelObject()->transform().find("Runner")->gameObject().transform(), true);
  // Shown by hand so that the test can tell that the build hides it.
  screen("GameWinScreen")->setActive(true);
  game->SkipLevel();
  frames(1);
  EXPECT_NE(engine.mainCamera(), nullptr);
  EXPECT_TRUE(screen("StartScreen")->activeSelf());
  EXPECT_FALSE(screen("InGameScreen")->activeSelf());
  EXPECT_FALSE(screen("GameWinScreen")->activeSelf());
}

TEST_F(GameManagerTest, StartGameWhileTheRunnerHoldsTheCameraStillKeepsIt) {
  start();
  frames(1);
  cameraObject->transform().setParent(&levelObject()->transform().find("Runner")->gameObject().transform(), true);
  // Used only in the failure message, to show where the camera stood before the build.
  const Vec3 before = cameraObject->transform().position();
  game->StartGame();
  frames(1);
  ASSERT_NE(engine.mainCamera(), nullptr);
  EXPECT_EQ(cameraObject->transform().parent(), nullptr);
  // Being detached is not enough: the camera must also be back at the controller's start position.
  EXPECT_NEAR(glm::distance(cameraObject->transform().position(), game->Campos), 0.0f, 1e-4f) << before.x;
}

TEST_F(GameManagerTest, OfflineBuildOfALaterLevelStopsAtTheGateAndSaysSo) {
  store().setInt(keys::Level, 3);
  store().setInt(keys::Stage, 3);
  start();
  Ref<GameObject> oldHolder = holder();
  game->TapFunction();
  ui->Coin = 12;
  // The network goes only after the first build, so a complete level 4 is standing when the next
  // build is refused.
  device.overrideNetwork(false);
  const size_t from = events.size();
  game->NextLevel();
  frames(1);
  EXPECT_EQ(store().getInt(keys::Level), 4) << "counted before the gate";
  EXPECT_EQ(store().getInt(keys::Stage), 4);
  // The gate stops the build before anything is made or removed, so the old level stays whole.
  EXPECT_THAT(builds(from), IsEmpty());
  EXPECT_THAT(lines("destroy", from), IsEmpty());
  EXPECT_TRUE(oldHolder);
  // This is still the old level: a stored 3 built template 4, while the counter now says 4 and
  // waits for template 5.
  EXPECT_EQ(levelObject()->name(), "Level 4");
  EXPECT_EQ(label(), "LEVEL 5") << "the label names the level the build waits to make";
  // The refused build still resets the play state and the coins and shows the start screen; only
  // the level itself is held back.
  EXPECT_FALSE(game->IsStart);
  EXPECT_EQ(ui->Coin, 0);
  EXPECT_TRUE(screen("StartScreen")->activeSelf());
  EXPECT_TRUE(screen("NoInternetNotice")->activeSelf());
  EXPECT_THAT(lines("audio", from), ::testing::Contains("audio source=BackGround_AudioSource action=play clip=firstbackground"));

  device.overrideNetwork(true);
  // A restart does not count, so it builds from the stored 4 and makes template 5. Since from is
  // unchanged, the check below also proves that nothing was built while offline.
  game->RestartGame();
  EXPECT_THAT(builds(from), ElementsAre("instantiate template=Levels/Level 5"));
  EXPECT_EQ(label(), "LEVEL 5");
  EXPECT_FALSE(screen("NoInternetNotice")->activeSelf());
}

// Launched offline with progress, the player sees the level the build waits for; the build runs
// by itself soon after the network is back, from the counters as they stand.
TEST_F(GameManagerTest, AWaitingBuildRunsWithinASecondOfTheNetworksReturn) {
  store().setInt(keys::Level, 3);
  store().setInt(keys::Stage, 3);
  // Set before start(), so the very first build meets the gate. It applies because the stored
  // level is 3; at level 0 the first build goes through offline.
  device.overrideNetwork(false);
  start();
  EXPECT_THAT(builds(), IsEmpty());
  EXPECT_EQ(label(), "LEVEL 4");
  EXPECT_TRUE(game->buildWaiting());
  // Long enough for several retries if there were no check of the network.
  seconds(3.0f);
  EXPECT_THAT(builds(), IsEmpty()) << "still offline";
  const size_t from = events.size();
  device.overrideNetwork(true);
  seconds(1.0f);
  EXPECT_THAT(builds(from), ElementsAre("instantiate template=Levels/Level 4"));
  EXPECT_FALSE(game->buildWaiting());
  EXPECT_FALSE(screen("NoInternetNotice")->activeSelf());
  EXPECT_EQ(label(), "LEVEL 4");
  EXPECT_THAT(lines("store", from), IsEmpty()) << "the counters are not moved again";
  // The extra time would show a second build if the waiting flag were not cleared by the first.
  seconds(2.0f);
  EXPECT_THAT(builds(from), ElementsAre("instantiate template=Levels/Level 4")) << "once";
}

TEST_F(GameManagerTest, ATapOnTheStartScreenRetriesTheWaitingBuildAndDoesNotStartTheOldLevel) {
  store().setInt(keys::Level, 3);
  store().setInt(keys::Stage, 3);
  start();
  device.overrideNetwork(false);
  game->NextLevel();
  frames(1);
  EXPECT_EQ(store().getInt(keys::Level), 4);
  // Still offline, so this retry meets the gate again and the build goes on waiting.
  game->TapFunction();
  EXPECT_FALSE(game->IsStart) << "the old level is not played while the next one waits";
  EXPECT_TRUE(screen("StartScreen")->activeSelf());
  frames(1);
  const size_t from = events.size();
  device.overrideNetwork(true);
  // This tap is spent on the build. It does not start play as well, and it counts nothing: Level
  // was already moved to 4 by NextLevel().
  game->TapFunction();
  EXPECT_THAT(builds(from), ElementsAre("instantiate template=Levels/Level 5")) << "the template the counters name";
  EXPECT_FALSE(game->IsStart);
  EXPECT_EQ(store().getInt(keys::Level), 4);
  EXPECT_EQ(store().getInt(keys::Stage), 4);
  EXPECT_EQ(label(), "LEVEL 5");
  // The new level gets a frame of its own before the tap that starts it.
  frames(1);
  game->TapFunction();
  EXPECT_TRUE(game->IsStart) << "the next tap starts the new level";
}

TEST_F(GameManagerTest, TwoBuildsInOneFrameLeaveOneLevelAndCountOnce) {
  start();
  // The capture has to exist before the calls, because the refused builds log as they are refused.
  LogCapture log;
  // The first call builds and counts. The two after it fall in the same frame, so each is dropped
  // before it touches the counters and leaves one log line.
  game->NextLevel();
  game->NextLevel();
  game->SkipLevel();
  frames(1);
  EXPECT_EQ(store().getInt(keys::Level), 1);
  EXPECT_EQ(store().getInt(keys::Stage), 1);
  int holders = 0;
  // Each comparison adds 0 or 1. The count is taken after a frame has passed, since the old holder
  // lives until the end of the frame that replaced it.
  for (GameObject* o : scene.allObjects()) holders += o->name() == "GenerateLevels";
  EXPECT_EQ(holders, 1);
  EXPECT_EQ(holder()->transform().childCount(), 1);
  EXPECT_EQ(levelObject()->name(), "Level 2");
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.contains("a level was already built in this frame"));
  game->NextLevel();
  EXPECT_EQ(levelObject()->name(), "Level 3") << "the next frame builds again";
}

// The old level's camera moves and sequences end with the build: none of them reaches the new
// level's camera or screens, and no completion of theirs runs.
TEST_F(GameManagerTest, ABuildEndsTheOldLevelsCameraTweensAndSequences) {
  // Stands in for a level's closing sequence: it waits one frame and then opens the win screen. If
  // the build did not end it, the screen would appear over the new level.
  struct Finale : Behaviour {
    UIManager* ui = nullptr;
    Sequence showWinSoon() {
      co_await nextFrame();
      ui->GameWinScreen->setActive(true);
    }
  };
  start();
  Camera& camera = *cameraObject->getComponent<Camera>();
  GameObject& runner = levelObject()->transform().find("Runner")->gameObject();
  cameraObject->transform().setParent(&runner.transform(), true);
  int completions = 0;
  // Three half-second tweens, two on the camera and one on the runner, take 30 frames each. Those
  // on the camera matter most, as the camera outlives the level.
  engine.tweens().fieldOfView(camera, 95, 0.5f).onComplete([&] { ++completions; });
  engine.tweens().moveLocal(cameraObject->transform(), Vec3(1.9f, 8, -11), 0.5f).onComplete([&] { ++completions; });
  engine.tweens().moveLocal(runner.transform(), Vec3(0, 0, 30), 0.5f).onComplete([&] { ++completions; });
  Finale& finale = runner.addComponent<Finale>();
  finale.ui = ui;
  // One frame short of the end, so the tweens are still alive when the build comes and would
  // complete in the next frame.
  frames(29);
  // Started just before the build, so its single frame of waiting falls after the old level has
  // been replaced.
  finale.startSequence(finale.showWinSoon());
  game->NextLevel();
  // Longer than a whole tween, so anything left running would have finished and shown itself by
  // now.
  frames(40);
  EXPECT_EQ(completions, 0);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 60.0f);
  EXPECT_NEAR(glm::distance(cameraObject->transform().position(), game->Campos), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(cameraObject->transform().eulerAngles(), game->Camrotation), 0.0f, 1e-3f);
  EXPECT_FALSE(screen("GameWinScreen")->activeSelf());
  EXPECT_EQ(engine.tweens().count(), 0u);
}

TEST_F(GameManagerTest, OfflineFirstLevelIsBuilt) {
  // The network gate does not hold back level 0, so a first launch without a network still gets a
  // level to play.
  device.overrideNetwork(false);
  start();
  EXPECT_THAT(builds(), ElementsAre("instantiate template=Levels/Level 1"));
  EXPECT_FALSE(screen("NoInternetNotice")->activeSelf());
}

TEST_F(GameManagerTest, AMissingTemplateIsAnErrorThatLeavesTheOldLevelInPlace) {
  start();
  // The fixture now throws for template 9, which is the one a stored 8 asks for.
  resources.missing = 9;
  store().setInt(keys::Level, 8);
  try {
    game->RestartGame();
    // Reached only if no exception came; without it the test would pass silently when the build
    // succeeds.
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Levels/Level 9"));
  }
  frames(1);
  // The template is loaded before the old level is given up, so a failure leaves the old holder
  // standing even after the frame has ended.
  ASSERT_NE(holder(), nullptr);
  EXPECT_EQ(levelObject()->name(), "Level 1");
  EXPECT_EQ(label(), "LEVEL 1");
  // The failed build does not put the counter back, so a later build would ask for the same
  // template again.
  EXPECT_EQ(store().getInt(keys::Level), 8);
}

// A stored counter outside its range (an outside tool, a damaged file) reads as the nearest sound
// value, is written back so, is logged once, and the level is built.
struct DamagedCase {
  const char* name;
  // The one counter that is damaged; the other is left unset, which is why the cases for Level all
  // show "LEVEL 1".
  const char* key;
  int stored;
  int mended;
  const char* templatePath;
  const char* label;
};

class DamagedCounters : public GameManagerTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedCounters, ReadAsTheNearestSoundValueAndBuild) {
  const DamagedCase& c = GetParam();
  store().setInt(c.key, c.stored);
  // Capturing starts before start(), because the message comes with the first build.
  LogCapture log;
  start();
  // The second build reads the mended value that the first one wrote back, so it builds the same
  // template and logs nothing more.
  game->RestartGame();
  EXPECT_EQ(store().getInt(c.key), c.mended);
  EXPECT_THAT(builds(), ElementsAre(std::string("instantiate template=") + c.templatePath,
                                    std::string("instantiate template=") + c.templatePath));
  EXPECT_EQ(label(), c.label);
  std::vector<std::string> said;
  for (const std::string& line : log.lines())
    if (line.find("out of its range") != std::string::npos) said.push_back(line);
  ASSERT_EQ(said.size(), 1u) << "once, for the first build";
  // The message must quote the key and the value as it was found, not the mended one.
  EXPECT_THAT(said[0], ::testing::HasSubstr(std::string("\"") + c.key + "\" holds " + std::to_string(c.stored)));
}

// Levels past 20 keep to the cycle of 16 that runs from 5 to 20: 22 gives 5 + 17 % 16 = 6, 999
// gives 5 + 994 % 16 = 7 and INT_MAX gives 15. Values below zero become 0.
INSTANTIATE_TEST_SUITE_P(
    Store, DamagedCounters,
    ::testing::Values(DamagedCase{"LevelBelowZero", keys::Level, -1, 0, "Levels/Level 1", "LEVEL 1"},
                      DamagedCase{"LevelJustPastTheWrap", keys::Level, 22, 6, "Levels/Level 7", "LEVEL 1"},
                      DamagedCase{"LevelFarPast", keys::Level, 999, 7, "Levels/Level 8", "LEVEL 1"},
                      DamagedCase{"LevelAtTheTop", keys::Level, INT_MAX, 15, "Levels/Level 16", "LEVEL 1"},
                      DamagedCase{"StageBelowZero", keys::Stage, -40, 0, "Levels/Level 1", "LEVEL 1"}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

TEST_F(GameManagerTest, CountersStopAtTheTopOfTheRange) {
  store().setInt(keys::Level, 3);
  // The label normally shows stage + 1, which would overflow here, so it stays at INT_MAX.
  store().setInt(keys::Stage, INT_MAX);
  start();
  EXPECT_EQ(label(), "LEVEL 2147483647");
  game->NextLevel();
  // A frame has to pass, or the skip would be dropped as a second build in the same frame.
  frames(1);
  game->SkipLevel();
  EXPECT_EQ(store().getInt(keys::Stage), INT_MAX);
  // Level still counts for both operations, 3 to 4 to 5, although Stage can go no further.
  EXPECT_EQ(store().getInt(keys::Level), 5);
  EXPECT_EQ(label(), "LEVEL 2147483647");
}

TEST_F(GameManagerTest, TapStartsPlayOnce) {
  start();
  const size_t from = events.size();
  game->TapFunction();
  game->TapFunction();
  EXPECT_TRUE(game->IsStart);
  // The list holds the changes of a single tap, so the second one changed nothing. The play screen
  // comes on before the start screen goes off.
  EXPECT_THAT(lines("active", from), ElementsAre("active object=InGameScreen value=true", "active object=StartScreen value=false"));
}

TEST_F(GameManagerTest, SplashShowsForThreeSecondsOnceAfterConsent) {
  // Stored before the first build, since that build decides whether the splash is shown.
  store().setInt(keys::Accept, 1);
  start();
  EXPECT_TRUE(screen("splashScreen")->activeSelf());
  EXPECT_LT(ui->splashloading->fillAmount, 0.02f) << "one frame into a bar that started empty";
  EXPECT_FALSE(game->firstSplash());
  seconds(1.5f);
  EXPECT_GT(ui->splashloading->fillAmount, 0.3f);
  EXPECT_LT(ui->splashloading->fillAmount, 1.0f);
  game->NextLevel();  // a second build does not restart the splash
  // With the two frames of start() this makes about 2.98 s, just short of the three seconds; the
  // 0.1 s below goes past them.
  seconds(1.45f);
  EXPECT_TRUE(screen("splashScreen")->activeSelf());
  seconds(0.1f);
  EXPECT_FALSE(screen("splashScreen")->activeSelf());
  EXPECT_FLOAT_EQ(ui->splashloading->fillAmount, 1.0f);
  // Counts over all recorded events, so a splash shown again by the second build would be found
  // even if it was hidden since.
  int shown = 0;
  for (const std::string& l : lines("active")) shown += l == "active object=splashScreen value=true";
  EXPECT_EQ(shown, 1);
}

// Desktop: the rate-us screen at stage 1 and every fifth stage, while the player has not rated.
TEST_F(GameManagerTest, RateUsScreenAtStageOneAndEveryFifthStage) {
  start();
  std::vector<int> shownAt;
  for (int stage = 0; stage <= 15; ++stage) {
    frames(1);  // one build a frame
    // Hidden by hand each time, so a prompt left over from an earlier stage is not counted for
    // this one.
    ui->RateUsScr->setActive(false);
    store().setInt(keys::Stage, stage);
    game->RestartGame();
    if (ui->RateUsScr->activeSelf()) shownAt.push_back(stage);
  }
  // Stage 0 is also a multiple of five but must not prompt.
  EXPECT_THAT(shownAt, ElementsAre(1, 5, 10, 15));
}

TEST_F(GameManagerTest, RateUsAnswers) {
  store().setInt(keys::Stage, 5);
  // The controller is made without start() so that the addresses are set before its first frame.
  addGameManager().RateUsAddress = "https://store.example/bullion-dash";
  game->MoreGamesAddress = "https://store.example/more";
  frames(2);
  ASSERT_TRUE(ui->RateUsScr->activeSelf());
  game->RateusCancel();
  EXPECT_FALSE(ui->RateUsScr->activeSelf());
  // A cancel stores no answer, and that is what allows the prompt at the next build of this stage.
  EXPECT_EQ(store().getInt(keys::RateUs), 0);
  game->RestartGame();
  frames(1);
  EXPECT_TRUE(ui->RateUsScr->activeSelf()) << "a cancel lets the prompt come back";

  game->RateUsLink();
  EXPECT_FALSE(ui->RateUsScr->activeSelf());
  EXPECT_EQ(store().getInt(keys::RateUs), 1);
  // The stage is still 5, so only the stored answer keeps the prompt away.
  game->RestartGame();
  EXPECT_FALSE(ui->RateUsScr->activeSelf()) << "rated: never again";
  game->MoreGames();
  // The whole list in order: the cancel opened nothing, and the two links opened one address each.
  EXPECT_THAT(device.opened(), ElementsAre("https://store.example/bullion-dash", "https://store.example/more"));
}

TEST_F(GameManagerTest, SettingsToggleStartsByHidingThenAlternates) {
  addGameManager();
  Animator& panel = scene.createObject("SettingsPanel").addComponent<Animator>();
  // The fixture reads this controller from the game's own content folder, so the test depends on
  // that file being there.
  panel.controller = "Animators/SettingsPanel";
  // Set before the first frame, so the controller has its panel from the start.
  game->SrettingPanelAnim = &panel;
  frames(1);
  const size_t from = events.size();
  game->SettingAnim();
  game->SettingAnim();
  game->SettingAnim();
  // The first call sends false, so the toggle begins as if the panel were already showing.
  EXPECT_THAT(lines("anim", from), ElementsAre("anim object=SettingsPanel flag=Show value=false", "anim object=SettingsPanel flag=Show value=true",
                                               "anim object=SettingsPanel flag=Show value=false"));
}

}  // namespace
}  // namespace bd::testing
