// Cost of the animators in a frame: a level holds the runner (five looks, one shown), twenty stair
// partners and a handful of final-scene figures. Reports the time per animated figure and frame.
#include <benchmark/benchmark.h>

#include "platform/animation/animation.h"
#include "platform/engine.h"

namespace {

const char* const kController = R"({"animator": {
  "parameters": {"triggers": ["Go"]},
  "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Run", "clip": "RichRun"}],
  "transitions": [{"to": "Run", "trigger": "Go"}]}})";

void addRig(bd::Scene& scene, bd::Transform& parent) {
  auto bone = [&](const char* name, bd::Transform& p) -> bd::Transform& {
    bd::GameObject& o = scene.createObject(name, &p);
    scene.createObject("Mesh", &o.transform());
    return o.transform();
  };
  bd::Transform& hips = bone("Hips", parent);
  bd::Transform& spine = bone("Spine", hips);
  bone("Head", spine);
  bone("ForeArmL", bone("ArmL", spine));
  bone("ForeArmR", bone("ArmR", spine));
  bone("ShinL", bone("LegL", hips));
  bone("ShinR", bone("LegR", hips));
}

// state.range(0) figures, each with state.range(1) looks of which one is shown.
void BM_AnimatedFigures(benchmark::State& state) {
  bd::Engine engine;
  const auto controller = bd::AnimatorController::parse(kController, "Bench");
  for (int f = 0; f < state.range(0); ++f) {
    bd::GameObject& figure = engine.scene().createObject("Figure");
    for (int l = 0; l < state.range(1); ++l) {
      bd::GameObject& look = engine.scene().createObject("Look", &figure.transform());
      addRig(engine.scene(), look.transform());
      look.setActive(l == 0);
    }
    auto& anim = figure.addComponent<bd::Animator>();
    anim.setController(controller);
    anim.setTrigger("Go");
  }
  for (auto _ : state) engine.runFrame(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatedFigures)->Args({1, 1})->Args({1, 5})->Args({27, 1})->Args({27, 5});

void BM_EmptyFrame(benchmark::State& state) {
  bd::Engine engine;
  for (auto _ : state) engine.runFrame(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame);



// The pose arithmetic alone, without finding and writing bones.
void BM_SampleRunClip(benchmark::State& state) {
  const bd::Clip* clip = bd::findClip("RichRun");
  float t = 0;
  for (auto _ : state) {
    bd::Pose pose;
    clip->sample(t, pose);
    benchmark::DoNotOptimize(pose);
    t += 1.0f / 60;
  }
}
BENCHMARK(BM_SampleRunClip);

}  // namespace
