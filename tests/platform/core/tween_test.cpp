// Tweens: eases, targets, completion, pausing, overlap and destroyed targets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/core_fixtures.h"
#include "platform/core/log.h"
#include "platform/render/rendering.h"
#include "platform/ui/ui.h"

namespace bd {
namespace {

// The scene, the tweens and the mover all come from the engine, so the engine is declared first.
// The mover starts at the root with no tween on it.
class TweenTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.scene();
  Tweens& tweens = engine.tweens();
  Transform& t = scene.createObject("Mover").transform();
};

TEST(Ease, ValuesAtTheEndsAndMidTime) {
  struct Case {
    Ease ease;
    float mid;
  };
  // The mid values follow from the curves: out-quad is 1 - 0.5 * 0.5 = 0.75, in-quad is 0.5 * 0.5
  // = 0.25, and the two symmetric eases pass through one half.
  const Case cases[] = {{Ease::OutQuad, 0.75f}, {Ease::Linear, 0.5f}, {Ease::InQuad, 0.25f}, {Ease::InOutQuad, 0.5f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(applyEase(c.ease, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(applyEase(c.ease, 0.5f), c.mid);
    EXPECT_FLOAT_EQ(applyEase(c.ease, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(applyEase(c.ease, 2.0f), 1.0f) << "clamped past the end";
  }
}

// Each kind of tween at mid-time under the default ease (out-quad: 3/4 of the way) and at its end.
TEST_F(TweenTest, EveryKindReachesThreeQuartersAtMidTimeAndItsTargetAtTheEnd) {
  GameObject& camObject = scene.createObject("Cam");
  Camera& cam = camObject.addComponent<Camera>();
  Image& image = scene.createObject("Bar").addComponent<Image>();
  GameObject& parentObject = scene.createObject("Parent");
  // Lifting the parent by 10 keeps world and local values apart: the child's local y of 0 is a
  // world y of 10. A tween that mixed up the two spaces would miss its expected numbers.
  parentObject.transform().setLocalPosition({0, 10, 0});
  Transform& c = scene.createObject("Child", &parentObject.transform()).transform();

  struct Case {
    const char* what;
    std::function<void()> start;
    std::function<float()> read;  // the animated value, reduced to one number
    float from, to;
  };
  // The starts are stored as functions and run only after the reset in the loop. The look-at case
  // thus takes its target from the child's position at that moment, and the fill case can empty
  // the bar just before its tween reads it.
  const std::vector<Case> cases = {
      {"world position", [&] { tweens.move(c, {8, 10, 0}, 1.0f); }, [&] { return c.position().x; }, 0, 8},
      {"local position", [&] { tweens.moveLocal(c, {0, 4, 0}, 1.0f); }, [&] { return c.localPosition().y; }, 0, 4},
      {"world axis", [&] { tweens.moveAxis(c, Axis::Y, 14, 1.0f); }, [&] { return c.position().y; }, 10, 14},
      {"local axis", [&] { tweens.moveLocalAxis(c, Axis::Z, -4, 1.0f); }, [&] { return c.localPosition().z; }, 0, -4},
      {"scale", [&] { tweens.scale(c, Vec3(3), 1.0f); }, [&] { return c.localScale().x; }, 1, 3},
      {"field of view", [&] { tweens.fieldOfView(cam, 80, 1.0f); }, [&] { return cam.fieldOfView; }, 60, 80},
      {"fill", [&] { image.fillAmount = 0; tweens.fill(image, 1, 1.0f); }, [&] { return image.fillAmount; }, 0, 1},
      {"rotation", [&] { tweens.rotate(c, quatFromEuler({0, 80, 0}), 1.0f); }, [&] { return c.eulerAngles().y; }, 0, 80},
      {"local rotation", [&] { tweens.rotateLocal(c, quatFromEuler({40, 0, 0}), 1.0f); }, [&] { return c.localEulerAngles().x; }, 0, 40},
      {"look at", [&] { tweens.lookAt(c, c.position() + Vec3(1, 0, 0), 1.0f); }, [&] { return c.eulerAngles().y; }, 0, 90},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case leaves its end value behind, so the shared child and camera go back to the
    // starting values that the table's "from" column relies on.
    c.setLocalPosition(Vec3(0));
    c.setLocalRotation(identityQuat());
    c.setLocalScale(Vec3(1));
    cam.fieldOfView = 60;
    k.start();
    runFrames(engine, 30);
    // Thirty frames are half of the one-second tween. The field of view, for example, should then
    // be 60 + 20 * 0.75 = 75.
    EXPECT_NEAR(k.read(), k.from + (k.to - k.from) * 0.75f, 0.02f);
    runFrames(engine, 30);
    EXPECT_NEAR(k.read(), k.to, 1e-3f);
    // A finished tween must be gone from the list, or it could write over the next case's values
    // on the same child.
    EXPECT_EQ(tweens.count(), 0u);
  }
}

TEST_F(TweenTest, LinearEaseIsHalfWayAtMidTime) {
  // The ease is set on the handle after the tween has been created, and it replaces the default,
  // which would have reached 7.5 here instead of 5.
  tweens.moveLocal(t, {10, 0, 0}, 1.0f).ease(Ease::Linear);
  runFrames(engine, 30);
  EXPECT_NEAR(t.localPosition().x, 5.0f, 1e-3f);
}

TEST_F(TweenTest, RotationTakesTheShortWay) {
  t.setEulerAngles({0, 350, 0});
  // From 350 to 10 is 20 degrees through 0 but 340 the other way. The check compares rotations,
  // because a yaw just below 0 would read back as nearly 360.
  tweens.rotate(t, quatFromEuler({0, 10, 0}), 1.0f).ease(Ease::Linear);
  runFrames(engine, 30);
  EXPECT_LT(angleBetween(t.rotation(), quatFromEuler({0, 0, 0})), 0.5f) << "through 0, not through 180";
}

TEST_F(TweenTest, CompletesExactlyOnceAtTheTargetValue) {
  int completions = 0;
  float seen = -1;
  // Half a second is 30 frames. The callback reads the position itself, which shows that the end
  // value is written before the completion runs.
  tweens.moveLocalAxis(t, Axis::X, 2, 0.5f).onComplete([&] {
    ++completions;
    seen = t.localPosition().x;
  });
  runFrames(engine, 29);
  EXPECT_EQ(completions, 0);
  runFrames(engine, 1);
  EXPECT_EQ(completions, 1) << "a whole number of frames reaches the duration exactly";
  EXPECT_FLOAT_EQ(seen, 2.0f);
  runFrames(engine, 30);
  EXPECT_EQ(completions, 1);
}

// A completion bound to an owner runs only if the owner is still there when it is due.
TEST_F(TweenTest, ACompletionBoundToAnOwnerRunsOnlyWhileTheOwnerLives) {
  struct Case {
    const char* what;
    int destroyAfterFrames;  // -1: never
    bool called;
  };
  const Case cases[] = {{"owner kept", -1, true}, {"owner gone first", 10, false}};
  for (const Case& c : cases) {
    GameObject& owner = scene.createObject("Owner");
    int completions = 0;
    // The tween moves the shared mover, which lives on in both cases. Only the callback is tied to
    // the owner, so losing the owner cancels the call and not the movement.
    tweens.moveLocalAxis(t, Axis::X, 2, 0.5f).onComplete(owner, [&completions] { ++completions; });
    if (c.destroyAfterFrames >= 0) {
      runFrames(engine, c.destroyAfterFrames);
      scene.destroy(owner);
    }
    runFrames(engine, 40);
    EXPECT_EQ(completions, c.called ? 1 : 0) << c.what;
    // The kept owner is removed here, and one more frame runs, so that the next case starts
    // without it.
    if (c.destroyAfterFrames < 0) scene.destroy(owner);
    runFrames(engine, 1);
  }
}

TEST_F(TweenTest, CompletionMayChainTheNextTween) {
  std::vector<int64_t> frames;
  // Each tween lasts 6 frames. The second is created from inside the first one's completion in
  // frame 6, so starting a tween must be allowed while the tweens are being stepped. It advances
  // in frames 7 to 12.
  tweens.moveLocalAxis(t, Axis::X, 1, 0.1f).onComplete([&] {
    frames.push_back(engine.clock().frameCount());
    tweens.moveLocalAxis(t, Axis::Y, 1, 0.1f).onComplete([&] { frames.push_back(engine.clock().frameCount()); });
  });
  runFrames(engine, 20);
  // The chained tween, started during the tween step, first advances in the next frame.
  EXPECT_EQ(frames, (std::vector<int64_t>{6, 12}));
  EXPECT_FLOAT_EQ(t.localPosition().y, 1.0f);
}

TEST_F(TweenTest, PauseAllHoldsEveryTweenAndPlayAllResumes) {
  int completions = 0;
  tweens.moveLocalAxis(t, Axis::X, 10, 1.0f).ease(Ease::Linear).onComplete([&] { ++completions; });
  // This uses up 31 of the tween's 60 frames and leaves 29 for after the pause. Time spent paused
  // must not count towards them.
  runFrames(engine, 31);
  tweens.pauseAll();
  const float held = t.localPosition().x;
  runFrames(engine, 120);
  EXPECT_FLOAT_EQ(t.localPosition().x, held);
  EXPECT_EQ(completions, 0);
  // A tween started while paused runs: pausing acts on the tweens there are.
  Transform& other = scene.createObject("Other").transform();
  tweens.moveLocalAxis(other, Axis::X, 1, 0.1f);
  // Eight frames are enough for the 6-frame tween on the other object, while the paused one stays
  // where it was.
  runFrames(engine, 8);
  EXPECT_FLOAT_EQ(other.localPosition().x, 1.0f);
  tweens.playAll();
  // With 29 frames left, 28 must not complete the tween and one more must, which pins the resume
  // to the exact frame.
  runFrames(engine, 28);
  EXPECT_EQ(completions, 0);
  runFrames(engine, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(t.localPosition().x, 10.0f);
}

TEST_F(TweenTest, OverlappingTweensBothCompleteAndTheLastStartedWins) {
  std::vector<std::string> done;
  // The long tween ends in frame 60. The short one starts after frame 10 and ends in frame 40, so
  // both write the same axis for 30 frames.
  tweens.moveLocalAxis(t, Axis::X, 10, 1.0f).onComplete([&] { done.push_back("long"); });
  runFrames(engine, 10);
  tweens.moveLocalAxis(t, Axis::X, -5, 0.5f).ease(Ease::Linear).onComplete([&] { done.push_back("short"); });
  // In frame 39 the short tween is 29/30 of the way to -5. The long one alone would hold a
  // positive x, so a negative value shows whose write came last.
  runFrames(engine, 29);
  EXPECT_LT(t.localPosition().x, 0.0f) << "the later one writes last";
  EXPECT_TRUE(done.empty());
  runFrames(engine, 1);
  EXPECT_EQ(done, (std::vector<std::string>{"short"}));
  EXPECT_FLOAT_EQ(t.localPosition().x, -5.0f);
  // The first keeps running its full time and then writes its own end.
  runFrames(engine, 19);
  EXPECT_EQ(done, (std::vector<std::string>{"short"}));
  // Neither tween cancels the other: once the short one is gone, the long one's own value shows
  // again, almost at 10 one frame before its end.
  EXPECT_GT(t.localPosition().x, 9.0f);
  runFrames(engine, 1);
  EXPECT_EQ(done, (std::vector<std::string>{"short", "long"}));
  EXPECT_FLOAT_EQ(t.localPosition().x, 10.0f);
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweenWithoutCallingBack) {
  GameObject& doomed = scene.createObject("Doomed");
  Camera& cam = doomed.addComponent<Camera>();
  int completions = 0;
  tweens.move(doomed.transform(), {5, 0, 0}, 0.5f).onComplete([&] { ++completions; });
  // One tween drives the object's transform and this one a component on it. Destroying the object
  // must end both.
  tweens.fieldOfView(cam, 20, 0.5f).onComplete([&] { ++completions; });
  tweens.moveLocalAxis(t, Axis::X, 1, 0.5f).onComplete([&] { ++completions; });
  runFrames(engine, 5);
  scene.destroy(doomed);
  runFrames(engine, 60);
  EXPECT_EQ(completions, 1) << "only the survivor's tween calls back";
  EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, CompletionsDueInOneFrameRunInCreationOrder) {
  std::vector<std::string> done;
  Transform& other = scene.createObject("Other").transform();
  // The targets alternate between the two objects, so completions grouped by object would come out
  // in a different order from the one expected.
  tweens.moveLocalAxis(t, Axis::X, 1, 0.5f).onComplete([&] { done.push_back("first"); });
  tweens.moveLocalAxis(other, Axis::Y, 1, 0.5f).onComplete([&] { done.push_back("second"); });
  tweens.moveLocalAxis(t, Axis::Z, 1, 0.5f).onComplete([&] { done.push_back("third"); });
  runFrames(engine, 30);
  EXPECT_EQ(done, (std::vector<std::string>{"first", "second", "third"}));
}

// A kill aimed at an object ends its tweens where they stand, with no callback; a subtree kill
// reaches its descendants' tweens too, a plain one only the object's own; other objects go on.
TEST_F(TweenTest, KillEndsAnObjectsTweensWithoutCallingBack) {
  struct Case {
    const char* name;
    Subtree subtree;
    bool childKilled;
  };
  for (const Case& c : {Case{"own", Subtree::Exclude, false}, Case{"subtree", Subtree::Include, true}}) {
    SCOPED_TRACE(c.name);
    GameObject& root = scene.createObject("Root");
    GameObject& kid = scene.createObject("Kid", &root.transform());
    Camera& cam = root.addComponent<Camera>();
    Image& bar = kid.addComponent<Image>();
    GameObject& bystander = scene.createObject("Bystander");
    std::vector<std::string> done;
    // Each tween lasts 60 frames and the kill comes after 31, so all of them are still under way
    // when it strikes.
    tweens.moveLocalAxis(root.transform(), Axis::X, 10, 1.0f).ease(Ease::Linear).onComplete([&] { done.push_back("root"); });
    tweens.fieldOfView(cam, 95, 1.0f).onComplete([&] { done.push_back("fov"); });
    tweens.fill(bar, 1, 1.0f).onComplete([&] { done.push_back("kid"); });
    tweens.moveLocalAxis(bystander.transform(), Axis::X, 1, 1.0f).onComplete([&] { done.push_back("bystander"); });
    runFrames(engine, 31);
    const float held = root.transform().localPosition().x;
    const float fov = cam.fieldOfView;
    // The kill returns how many tweens it ended: the root's movement and its camera's field of
    // view make 2, and the child's bar makes 3 when the subtree is included.
    EXPECT_EQ(tweens.kill(root, c.subtree), c.childKilled ? 3u : 2u);
    runFrames(engine, 60);
    EXPECT_FLOAT_EQ(root.transform().localPosition().x, held) << "stops where it stands";
    EXPECT_FLOAT_EQ(cam.fieldOfView, fov);
    std::vector<std::string> expected{"bystander"};
    // The child's tween was created before the bystander's and ends in the same frame, so when it
    // survives, its entry comes first.
    if (!c.childKilled) expected.insert(expected.begin(), "kid");
    EXPECT_EQ(done, expected);
    EXPECT_EQ(tweens.count(), 0u);
    scene.destroy(root);
    scene.destroy(bystander);
    runFrames(engine, 1);
  }
}

TEST_F(TweenTest, AKillFromACompletionDropsTheKilledTweensDueInTheSameFrame) {
  Transform& other = scene.createObject("Other").transform();
  std::vector<std::string> done;
  // Both tweens are due in frame 30. This one was created first and so completes first, which
  // means the kill lands while the other's completion is still waiting to run.
  tweens.moveLocalAxis(t, Axis::X, 1, 0.5f).onComplete([&] {
    done.push_back("killer");
    tweens.kill(other.gameObject());
  });
  tweens.moveLocalAxis(other, Axis::X, 1, 0.5f).onComplete([&] { done.push_back("killed"); });
  runFrames(engine, 40);
  EXPECT_EQ(done, (std::vector<std::string>{"killer"}));
}

TEST_F(TweenTest, FailingCallbackIsReportedAndTheOthersStillRun) {
  int calls = 0;
  // An exception thrown by a completion must not leave the tween step. It becomes one log line
  // carrying its text, and the second tween, due in the same frame, still calls back.
  tweens.moveLocalAxis(t, Axis::X, 1, 0.1f).onComplete([] { throw std::runtime_error("stack empty"); });
  tweens.moveLocalAxis(t, Axis::Y, 1, 0.1f).onComplete([&] { ++calls; });
  // Capturing starts before the frames run, since the line is written when the callback fails and
  // not when the tween is created.
  LogCapture log;
  runFrames(engine, 10);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("stack empty"));
}

}  // namespace
}  // namespace bd
