/*
 * Assembles an engine and drives it to the end of the run, in a window or without one. Each way
 * adds its own audio, vibration and device modules, then the shared ones, and then goes through
 * startGame, which ends by loading the first scene. The windowed run hands the script's hooks to
 * SdlApp as callbacks, while the headless loop calls them itself around each engine frame. Both
 * finish the script last.
 */
#include "app/game.h"

#include <cmath>
#include <random>

#include "app/modules.h"
#include "app/windowed_game.h"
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
#include "platform/ui/src/font.h"

#ifdef __EMSCRIPTEN__
#include "platform/bindings/web/web_vibration.h"
#endif

namespace bd {

namespace {

ContentResources makeContent(const Options& o) {
  std::vector<std::filesystem::path> extra(o.contentRoots.begin(), o.contentRoots.end());
  return ContentResources(ContentResources::baseRoots(extra), baseClipsDir());
}

// A run that must repeat keeps the fixed default seed; a free windowed game gets a fresh one.
void seedRandom(Engine& engine, const Options& o) {
  // The test is whether a seed was given, not its value, so --seed 0 counts as a seed.
  if (o.seed)
    engine.random().seed(*o.seed);
  else if (!o.fixedStep())
    engine.random().seed(std::random_device{}());
}

// What both runs share once their facility modules are in: the store, content, the trace and the
// first scene.
void startGame(Engine& engine, ContentResources& content, const Options& o, const SaveFiles& files, RunScript& script) {
  // The store comes first because opening it can fail, and then no scene has been loaded. The
  // scene comes last because its objects may use the store, the random source and the content as
  // they are made, and because the trace has to be attached by then to record it.
  engine.setStore(openPlayerStore(files, o));
  seedRandom(engine, o);
  engine.setResources(&content);
  engine.setSceneLoader(contentSceneLoader());
  engine.clock().setTargetFrameRate(o.fps);
  script.attach(engine);
  engine.loadSceneNow(o.scene);
}

// A phone's browser vibrates through the page; elsewhere SDL's haptic device does.
void addVibration(Engine& engine) {
#ifdef __EMSCRIPTEN__
  engine.addModule<WebVibration>();
#else
  engine.addModule<SdlHapticVibration>();
#endif
}

}  // namespace

// Members are built in the order the class declares them, so the window exists before the renderer
// module is added. They go in reverse: app_ first, then the engine, and only then the content it
// points to and the window.
WindowedGame::WindowedGame(const Options& o, RunScript& script)
    : script_(&script),
      window_(WindowOptions{o.width, o.height, "Bullion Dash", !o.fixedStep()}),
      content_(makeContent(o)),
      files_(windowedSaveFiles(o)) {
  // An empty cache path gives a null pointer, which is passed on to the content, the fonts and the
  // renderer alike. The renderer gets a plain pointer and no share in the ownership.
  std::shared_ptr<const DiskCache> cache = files_.cache.empty() ? nullptr : std::make_shared<DiskCache>(files_.cache, baseDrawnDir());
  content_.setDrawingCache(cache);
  Font::setStandardCache(cache);
  GlRenderer& renderer = engine_.addModule<GlRenderer>(cache.get());
  engine_.addModule<MixerAudio>();
  addVibration(engine_);
  applyDeviceOverrides(engine_.addModule<SdlDevice>(engine_), o);
  addSharedModules(engine_, o, files_);
  startGame(engine_, content_, o, files_, script);

  // These callbacks are used after the constructor has returned, so the script and this object
  // must stay where they are for as long as app_ runs. Drawing time arrives in seconds and is
  // passed on in microseconds: 0.002 becomes 2000.
  AppRun run{o.fixedStep(), o.seconds, {}, [&script](float seconds) { script.beforeFrame(seconds); },
             [this, &script, r = &renderer](double renderSeconds) { script.afterFrame(engine_, renderSeconds * 1e6, r->stats().drawCalls); }};
  for (const ScreenshotRequest& s : o.screenshots) run.screenshots.push_back({s.file, s.at});
  app_ = std::make_unique<SdlApp>(engine_, window_, renderer, run);
}

// Closing the trace can throw UsageError, and then the app's own exit code is never returned.
int WindowedGame::finish() {
  script_->finish(engine_);
  return app_->exitCode();
}

#ifndef __EMSCRIPTEN__
int runWindowed(const Options& o, RunScript& script) {
  auto game = std::make_unique<WindowedGame>(o, script);
  while (game->runFrame()) {
  }
  return game->finish();
}
#endif

int runHeadless(const Options& o, RunScript& script) {
  // Content is declared before the engine so that it outlives it: the engine is given only a
  // pointer.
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
  // A part of a frame counts as a whole one: 0.51 s is 30.6 frames, less the allowance 30.599, so
  // 31 are run.
  for (int i = 0; i < frames; ++i) {
    // The script's time moves on first, so the hook that runs inside the frame sees the time at
    // the frame's end, one frame length for the very first.
    script.beforeFrame(kHeadlessFrameSeconds);
    engine.runFrame(kHeadlessFrameSeconds);
    script.afterFrame(engine);
  }
  script.finish(engine);
  return 0;
}

}  // namespace bd
