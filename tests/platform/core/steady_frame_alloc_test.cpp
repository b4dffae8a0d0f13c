// A steady frame allocates nothing: updates, waiting sequences, running tweens, held touch input,
// the UI's layout and hit tests, animators posing their bones and path sampling all run on memory
// they already have.
#include <gtest/gtest.h>

#include "platform/animation/animation.h"
#include "platform/core/core_fixtures.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/ui/src/ui_input.h"
#include "platform/ui/ui.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

struct Runner : Behaviour {
  Ref<LevelPath> path;
  float distance = 0;
  float steer = 0;
  void onStart() override { engine().input().touchDown.add<&Runner::onDrag>(this); }
  void onDestroy() override { engine().input().touchDown.remove<&Runner::onDrag>(this); }
  void onDrag(const Gesture& g) { steer += g.dx * 0.001f; }
  void onUpdate() override {
    distance += 5.0f * engine().clock().deltaTime();
    transform().setPosition(path->pointAtDistance(distance, EndOfPathMode::Loop) + Vec3(steer, 0, 0));
    transform().setRotation(path->rotationAtDistance(distance, EndOfPathMode::Loop));
  }
};

Sequence longWait() { co_await wait(1000.0f); }
Sequence everyFrame(int* frames) {
  for (;;) {
    co_await nextFrame();
    ++*frames;
  }
}
Sequence untilFlag(const bool* flag) { co_await until([flag] { return *flag; }); }

TEST(SteadyFrame, AllocatesNothing) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  Engine engine;
  engine.addModule<UiInput>();
  Scene& scene = engine.scene();
  // A screen with a button, and a running figure whose animator poses its bones.
  GameObject& canvas = scene.createObject("Canvas");
  canvas.addComponent<Canvas>();
  GameObject& button = scene.createObject("Play", &canvas.transform());
  button.addComponent<UiRect>().size = Vec3(300, 200, 0);
  button.addComponent<Image>();
  button.addComponent<Button>();
  GameObject& figure = scene.createObject("Figure");
  GameObject& hips = scene.createObject("Hips", &figure.transform());
  scene.createObject("ArmL", &scene.createObject("Spine", &hips.transform()).transform());
  figure.addComponent<Animator>().setController(AnimatorController::parse(R"({"animator": {
      "parameters": {"triggers": [], "flags": []}, "states": [{"name": "Run", "clip": "DecentRun"}], "transitions": []}})", "Steady"));
  LevelPath& path = scene.createObject("Path").addComponent<LevelPath>();
  for (int i = 0; i < 50; ++i) path.points.push_back(Vec3((i % 3) * 4.0f, 0, i * 10.0f));
  path.rebuild();

  int frames = 0;
  bool flag = false;
  for (int i = 0; i < 1000; ++i) {
    GameObject& o = scene.createObject("Runner");
    Runner& r = o.addComponent<Runner>();
    r.path = &path;
    r.distance = static_cast<float>(i);
    if (i % 3 == 0) r.startSequence(longWait());
    if (i % 3 == 1) r.startSequence(everyFrame(&frames));
    if (i % 3 == 2) r.startSequence(untilFlag(&flag));
    GameObject& child = scene.createObject("Prop", &o.transform());
    engine.tweens().moveLocal(child.transform(), Vec3(0, 3, 0), 500.0f).onComplete([] {});
    engine.tweens().scale(child.transform(), Vec3(2), 400.0f).ease(Ease::Linear);
  }
  engine.input().feedDown({540, 900});
  runFrames(engine, 5);  // starts, first resumes and compaction happen here

  long allocations = 0;
  {
    testing::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
      engine.input().feedMove(3);
      engine.runFrame(1.0f / 60);
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  // The frame did its work.
  EXPECT_EQ(frames, 333 * 15);
  EXPECT_EQ(engine.sequences().running(), 1000u);
  EXPECT_EQ(engine.tweens().count(), 2000u);
  EXPECT_GT(scene.findObjectOfType<Runner>()->steer, 0.0f);
  EXPECT_EQ(figure.getComponent<Animator>()->currentState(), "Run");
}

// The game writes debug lines in play (a line at every trigger, the ad network's notices): an engine
// that keeps no trace passes them on without copying them, one that does keeps every line.
TEST(SteadyFrame, LogLinesCostNothingWithoutATrace) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  const std::string_view line = "HandleRewardedAdLoaded event received, longer than a short string";
  Engine untraced;
  long allocations = -1;
  {
    testing::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) logLine(line);
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);

  Engine traced;
  std::vector<std::string> kept;
  traced.trace().setSink([&](const TraceEvent& e) {
    if (e.kind == "log") kept.push_back(std::get<std::string>(e.fields.at(0).second.value));
  });
  logLine(line);
  EXPECT_EQ(kept, std::vector<std::string>{std::string(line)});
}

}  // namespace
}  // namespace bd
