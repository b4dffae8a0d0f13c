#include "app/game.h"

#include <cmath>

#include "platform/bindings/gl/gl_renderer.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/bindings/headless/vibration_recorder.h"
#include "platform/bindings/mixer/mixer_audio.h"
#include "platform/bindings/sdl/device_desktop.h"
#include "platform/bindings/sdl/haptic_vibration.h"
#include "platform/bindings/sdl/sdl_app.h"
#include "platform/content_loader.h"
#include "platform/log.h"
#include "platform/ui_input.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace bd {

namespace {

constexpr double kHeadlessDefaultSeconds = 10;

ContentResources makeContent(const Options& o) {
  std::vector<std::filesystem::path> extra(o.contentRoots.begin(), o.contentRoots.end());
  return ContentResources(ContentResources::baseRoots(extra), baseClipsDir());
}

// What both runs share, once their facility modules are in: content, scenes, the frame rate.
void startGame(Engine& engine, ContentResources& content, const Options& o) {
  engine.setResources(&content);
  engine.setSceneLoader(contentSceneLoader());
  engine.clock().setTargetFrameRate(o.fps);
  engine.loadSceneNow(o.scene);
}

std::unique_ptr<KeyValueStore> playerStore() {
  const std::string file = userDataFile("prefs.db");
  if (file.empty()) {
    logLine("no folder for the player's data: progress is kept only while the game runs");
    return makeMemoryStore();
  }
  return openFileStore(file);
}

}  // namespace

int runWindowed(const Options& o) {
  SdlWindow window(WindowOptions{o.width, o.height, "Bullion Dash", !o.fixedStep()});
  ContentResources content = makeContent(o);
  Engine engine;
  engine.setStore(playerStore());
  GlRenderer& renderer = engine.addModule<GlRenderer>();
  engine.addModule<UiInput>();
  engine.addModule<MixerAudio>();
  engine.addModule<SdlHapticVibration>();
  engine.addModule<SdlDevice>(engine);
  startGame(engine, content, o);

  AppRun run{o.fixedStep(), o.seconds, {}};
  for (const ScreenshotRequest& s : o.screenshots) run.screenshots.push_back({s.file, s.at});
  SdlApp app(engine, window, renderer, run);
#ifdef __EMSCRIPTEN__
  emscripten_set_main_loop_arg([](void* a) { static_cast<SdlApp*>(a)->runFrame(); }, &app, 0, 1);
#else
  while (app.runFrame()) {
  }
#endif
  return app.exitCode();
}

int runHeadless(const Options& o) {
  ContentResources content = makeContent(o);
  Engine engine;
  engine.setStore(makeMemoryStore());  // a headless run leaves the player's progress alone
  engine.addModule<UiInput>();
  engine.addModule<HeadlessAudio>();
  engine.addModule<HeadlessVibration>();
  engine.addModule<HeadlessDevice>(engine);
  startGame(engine, content, o);
  const double seconds = o.seconds > 0 ? o.seconds : kHeadlessDefaultSeconds;
  runFrames(engine, static_cast<int>(std::lround(seconds / kHeadlessFrameSeconds)));
  return 0;
}

}  // namespace bd
