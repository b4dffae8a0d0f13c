// Building a shipped level: reading and preparing its template with everything it nests (once a
// level in a run, before the frame that builds it: at start-up for the first, on the win screen
// for the next), instantiating the prepared template into a scene with physics (what a build frame
// does), and the whole frame of a NEXT whose level was read ahead. Goal: the build from the
// prepared template, and the NEXT frame, under 2 ms on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/bindings/box2d/box2d_physics.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/content/src/content_loader.h"
#include "flow/game_manager.h"
#include "platform/engine.h"

namespace {

const std::string kLevel = "Levels/Level 20";

struct LevelScene {
  bd::ContentResources content{bd::ContentResources::baseRoots(), bd::baseClipsDir()};
  bd::Engine engine;
  LevelScene() {
    engine.addModule<bd::BulletPhysics>();
    engine.addModule<bd::Box2DPhysics>();
    addGameManager();  // before the content, so that it reads nothing ahead of the first build
    engine.setResources(&content);
  }
  // The runner's looks ask for the game controller when they are enabled, as they do in the game.
  void addGameManager() { engine.scene().createObject("GameManager").addComponent<bd::GameManager>(); }
};

void BM_BuildLevelFirstTime(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<LevelScene>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(&scene->engine.scene().instantiate(*scene->content.loadTemplate(kLevel)));
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildLevelFirstTime)->Unit(benchmark::kMillisecond);

void BM_BuildLevelAgain(benchmark::State& state) {
  LevelScene scene;
  const bd::TemplatePtr level = scene.content.loadTemplate(kLevel);
  for (auto _ : state) {
    benchmark::DoNotOptimize(&scene.engine.scene().instantiate(*level));
    state.PauseTiming();
    scene.engine.scene().clearAll();
    scene.addGameManager();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildLevelAgain)->Unit(benchmark::kMillisecond);

// The frame of a NEXT once the next level was read ahead: the old level goes, the new one is
// instantiated from the cache, and the physics step that follows gives its colliders their shapes.
void BM_NextLevelFrame(benchmark::State& state) {
  LevelScene scene;
  bd::BulletPhysics& physics = *scene.engine.module<bd::BulletPhysics>();
  bd::Scene& world = scene.engine.scene();
  const bd::TemplatePtr before = scene.content.loadTemplate("Levels/Level 19");
  const bd::TemplatePtr next = scene.content.loadTemplate(kLevel);
  for (auto _ : state) {
    state.PauseTiming();
    bd::GameObject& old = world.instantiate(*before);
    physics.fixedStep(scene.engine, scene.engine.fixedDeltaTime);
    state.ResumeTiming();
    world.destroy(old);
    benchmark::DoNotOptimize(&world.instantiate(*next));
    physics.fixedStep(scene.engine, scene.engine.fixedDeltaTime);
    world.flushDestroyed();
    state.PauseTiming();
    world.clearAll();
    scene.addGameManager();
    physics.fixedStep(scene.engine, scene.engine.fixedDeltaTime);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NextLevelFrame)->Unit(benchmark::kMillisecond);

}  // namespace
