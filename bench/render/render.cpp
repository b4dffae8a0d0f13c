// A frame of a shipped level at 540 x 960 under the machine's GL (software GL where there is no
// GPU): CPU time per frame including the GL work (glFinish), and the draw calls it takes; plus the
// cost of gathering the batches of a 2,000-object scene alone. Goal: under 8 ms and 300 draw calls
// under software GL.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/bindings/box2d/box2d_physics.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/bindings/gl/gl_renderer.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/sdl/sdl_window.h"
#include "platform/content/src/content_loader.h"
#include "platform/engine.h"
#include "platform/ui/src/ui_input.h"

namespace bd {
namespace {

// A level-like scene: a camera behind the runner looking down a 400 m strip of boxes, spheres,
// cylinders and capsules in six materials (one of them a gauge).
void buildLevel(Engine& engine, int objects) {
  GameObject& cam = engine.scene().createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition(Vec3(0, 6, -8));
  cam.transform().setEulerAngles(Vec3(20, 0, 0));
  cam.addComponent<Camera>();
  std::vector<MaterialPtr> materials;
  for (int i = 0; i < 6; ++i) {
    auto m = std::make_shared<Material>();
    m->shader = i == 5 ? ShaderKind::Gauge : (i == 4 ? ShaderKind::Unlit : ShaderKind::Lit);
    m->color = Color{0.3f + 0.1f * i, 0.8f - 0.1f * i, 0.5f, 1};
    m->floats["_Fill"] = 0.5f;
    materials.push_back(m);
  }
  const MeshShape shapes[4] = {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Capsule};
  for (int i = 0; i < objects; ++i) {
    GameObject& o = engine.scene().createObject("Piece");
    o.transform().setPosition(Vec3(static_cast<float>(i % 7) - 3, 0.5f, static_cast<float>(i) * 0.2f));
    o.transform().setEulerAngles(Vec3(0, static_cast<float>(i * 13 % 360), 0));
    auto& r = o.addComponent<MeshRenderer>();
    r.shape = shapes[i % 4];
    r.size = r.shape == MeshShape::Capsule ? Vec3(0.5f, 1.5f, 0.5f) : Vec3(0.6f);
    r.material = materials[static_cast<size_t>(i / 4 % 6)];
  }
  engine.renderSettings().fog = true;
}

SdlWindow& window() {
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  static SdlWindow w(WindowOptions{540, 960, "render bench", false});
  return w;
}

// The game scene with a shipped level built, as the start screen shows it: its camera, sky, fog,
// track, scenery and screens.
void buildShippedLevel(Engine& engine, ContentResources& content) {
  engine.addModule<UiInput>();
  engine.addModule<BulletPhysics>();
  engine.addModule<Box2DPhysics>();
  engine.addModule<HeadlessAudio>();
  engine.addModule<HeadlessDevice>(engine);
  engine.store().setInt("accept", 1);
  engine.store().setInt("Level", 19);  // the level before the one built
  engine.setResources(&content);
  engine.setSceneLoader(contentSceneLoader());
  engine.loadSceneNow(1);
  // Past the loading splash, drawn as the game draws it: the frames under the splash ready the
  // screens to come, work a frame of the start screen no longer does.
  for (int i = 0; i < 240; ++i) {
    engine.runFrame(1.0f / 60);
    engine.render();
  }
}

void BM_RenderFrame(benchmark::State& state) {
  SdlWindow& w = window();
  Engine engine;
  auto& renderer = engine.addModule<GlRenderer>();
  int width = 0, height = 0;
  w.drawableSize(width, height);
  renderer.setViewport(width, height);
  ContentResources content{ContentResources::baseRoots(), baseClipsDir()};
  buildShippedLevel(engine, content);
  glFinish();
  for (auto _ : state) {
    engine.render();
    glFinish();
  }
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["instances"] = static_cast<double>(renderer.stats().meshInstances);
  state.counters["pixels"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_GatherBatches(benchmark::State& state) {
  Engine engine;
  buildLevel(engine, static_cast<int>(state.range(0)));
  RenderList list;
  Material fallback;
  for (auto _ : state) {
    list.build(engine.scene(), fallback);
    benchmark::DoNotOptimize(list.instanceCount());
  }
  state.counters["batches"] = static_cast<double>(list.batches().size());
}
BENCHMARK(BM_GatherBatches)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bd
