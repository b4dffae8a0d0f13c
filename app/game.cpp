#include "app/game.h"

#include <cmath>
#include <random>

#include "app/modules.h"
#include "platform/bindings/gl/gl_renderer.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/bindings/headless/vibration_recorder.h"
#include "platform/bindings/mixer/mixer_audio.h"
#include "platform/bindings/sdl/device_desktop.h"
#include "platform/bindings/sdl/haptic_vibration.h"
#include "platform/bindings/sdl/sdl_app.h"
#include "platform/content/src/content_loader.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace bd {

namespace {

ContentResources makeContent(const Options& o) {
  std::vector<std::filesystem::path> extra(o.contentRoots.begin(), o.contentRoots.end());
  return ContentResources(ContentResources::baseRoots(extra), baseClipsDir());
}

// A run that must repeat keeps the fixed default seed; a free windowed game gets a fresh one.
void seedRandom(Engine& engine, const Options& o) {
  if (o.seed)
    engine.random().seed(*o.seed);
  else if (!o.fixedStep())
    engine.random().seed(std::random_device{}());
}

// What both runs share once their facility modules are in: the store, content, the trace and the
// first scene.
void startGame(Engine& engine, ContentResources& content, const Options& o, const SaveFiles& files, RunScript& script) {
  engine.setStore(openPlayerStore(files, o));
  seedRandom(engine, o);
  engine.setResources(&content);
  engine.setSceneLoader(contentSceneLoader());
  engine.clock().setTargetFrameRate(o.fps);
  script.attach(engine);
  engine.loadSceneNow(o.scene);
}

}  // namespace

int runWindowed(const Options& o, RunScript& script) {
  SdlWindow window(WindowOptions{o.width, o.height, "Bullion Dash", !o.fixedStep()});
  ContentResources content = makeContent(o);
  const SaveFiles files = windowedSaveFiles(o);
  Engine engine;
  GlRenderer& renderer = engine.addModule<GlRenderer>();
  engine.addModule<MixerAudio>();
  engine.addModule<SdlHapticVibration>();
  applyDeviceOverrides(engine.addModule<SdlDevice>(engine), o);
  addSharedModules(engine, o, files);
  startGame(engine, content, o, files, script);

  AppRun run{o.fixedStep(), o.seconds, {}, [&](float seconds) { script.beforeFrame(seconds); },
             [&](double renderSeconds) { script.afterFrame(engine, renderSeconds * 1e6, renderer.stats().drawCalls); }};
  for (const ScreenshotRequest& s : o.screenshots) run.screenshots.push_back({s.file, s.at});
  SdlApp app(engine, window, renderer, run);
#ifdef __EMSCRIPTEN__
  emscripten_set_main_loop_arg([](void* a) { static_cast<SdlApp*>(a)->runFrame(); }, &app, 0, 1);
#else
  while (app.runFrame()) {
  }
#endif
  script.finish(engine);
  return app.exitCode();
}

int runHeadless(const Options& o, RunScript& script) {
  ContentResources content = makeContent(o);
  const SaveFiles files = headlessSaveFiles(o);
  Engine engine;
  engine.addModule<HeadlessAudio>();
  engine.addModule<HeadlessVibration>();
  applyDeviceOverrides(engine.addModule<HeadlessDevice>(engine), o);
  addSharedModules(engine, o, files);
  startGame(engine, content, o, files, script);

  // The small allowance keeps whole multiples of a frame (0.5 s = 30 frames) from rounding up.
  const int frames = static_cast<int>(std::ceil(script.headlessSeconds(o) / kHeadlessFrameSeconds - 1e-3));
  for (int i = 0; i < frames; ++i) {
    script.beforeFrame(kHeadlessFrameSeconds);
    engine.runFrame(kHeadlessFrameSeconds);
    script.afterFrame(engine);
  }
  script.finish(engine);
  return 0;
}

}  // namespace bd
