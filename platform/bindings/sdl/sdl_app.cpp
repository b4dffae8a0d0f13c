/*
 * Drives the engine from SDL, one runFrame call per frame: take events, advance the game by a
 * step, render, save due screenshots, swap and wait out the rest of the frame. A false return ends
 * the run, on a quit event or when the set time is up. Window and app events set the paused state,
 * which stops the game and its audio until the window returns. The user-data and cache paths are
 * worked out here too.
 */
#include "platform/bindings/sdl/sdl_app.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "platform/audio/audio.h"
#include "platform/bindings/gl/png_file.h"
#include "platform/core/log.h"

namespace bd {

namespace {
constexpr float kFixedStep = 1.0f / 60.0f;
constexpr float kLongestFrame = 0.1f;  // a stall (debugger, window drag) is not a leap in game time
// A browser calls each frame at its own pace and sends a hidden page none: waiting in a frame
// would only block the page.
#ifdef __EMSCRIPTEN__
constexpr bool kPacedByBrowser = true;
#else
constexpr bool kPacedByBrowser = false;
#endif
}  // namespace

std::string userDataFile(const std::string& name) {
  // SDL creates the folder if needed and returns it with a trailing separator, so the name is
  // appended directly. The string is SDL's to free.
  char* folder = SDL_GetPrefPath("", "bullion-dash");
  if (!folder) return {};
  std::string path = std::string(folder) + name;
  SDL_free(folder);
  return path;
}

std::string userCacheFolder() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  // Only absolute paths count; a relative or unset XDG_CACHE_HOME falls through to HOME, and an
  // empty result means there is no cache folder.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/bullion-dash";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.cache/bullion-dash";
  return {};
#endif
}

SdlApp::SdlApp(Engine& engine, SdlWindow& window, GlRenderer& renderer, AppRun run)
    : engine_(&engine), window_(&window), renderer_(&renderer), run_(std::move(run)), touch_(engine.input()) {
  // takeDueScreenshots walks the list with one index, so it must be in time order; shots with
  // equal times keep the order they were given in.
  std::stable_sort(run_.screenshots.begin(), run_.screenshots.end(), [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
  updateSizes();
  lastTick_ = SDL_GetPerformanceCounter();
}

bool SdlApp::runFrame() {
  const uint64_t frameStart = SDL_GetPerformanceCounter();
  const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
  // Comes before the pause test so that the event that restores the window can end the pause in
  // this same call.
  if (!pumpEvents()) return false;
  if (paused_) {
    // With a null event pointer SDL leaves the event in the queue, for pumpEvents to take on the
    // next call.
    if (!kPacedByBrowser) SDL_WaitEventTimeout(nullptr, 100);  // sleep until the window comes back
    return true;
  }
  const float real = static_cast<float>(static_cast<double>(frameStart - lastTick_) / ticksPerSecond);
  lastTick_ = frameStart;
  // A fixed-step run advances 1/60 s however long the frame took; otherwise a 2 s stall counts as
  // 0.1 s.
  const float step = run_.fixedStep ? kFixedStep : std::clamp(real, 0.0f, kLongestFrame);
  if (run_.beforeFrame) run_.beforeFrame(step);
  engine_->runFrame(step);
  runSeconds_ += step;
  updateSizes();
  const uint64_t renderStart = SDL_GetPerformanceCounter();
  engine_->render();
  const uint64_t renderEnd = SDL_GetPerformanceCounter();
  // Done before the swap, after which the back buffer's contents are no longer defined.
  takeDueScreenshots();
  const uint64_t swapStart = SDL_GetPerformanceCounter();
  window_->swap();
  if (run_.afterFrame)
    run_.afterFrame(static_cast<double>(renderEnd - renderStart + SDL_GetPerformanceCounter() - swapStart) / ticksPerSecond);

  // Summed steps can land a hair under the limit; the small slack avoids an extra frame.
  const bool timeUp = run_.seconds > 0 && runSeconds_ + 1e-6 >= run_.seconds;
  if (timeUp) {
    // A shot set later than the end of the run makes the exit code 1; only the first one missed is
    // named.
    if (nextShot_ < run_.screenshots.size()) {
      logLine("screenshot '" + run_.screenshots[nextShot_].file + "' was not taken: the run ends at " + std::to_string(run_.seconds) + " s");
      exitCode_ = 1;
    }
    return false;
  }
  const int fps = engine_->clock().targetFrameRate();
  if (!run_.fixedStep && fps > 0 && !kPacedByBrowser) {
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / ticksPerSecond;
    // At 60 frames a second with 6 ms spent, about 10.7 ms are left and the delay is cut to 10
    // whole milliseconds.
    const double left = 1.0 / fps - spent;
    if (left > 0.001) SDL_Delay(static_cast<uint32_t>(left * 1000));
  }
  return true;
}

bool SdlApp::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Touch handling sees each event first, and what it takes goes no further.
    if (touch_.handle(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        return false;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        setPaused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        setPaused(false);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != window_->id()) break;
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) setPaused(true);
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) setPaused(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) touch_.cancel();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateSizes();
        break;
      default:
        break;
    }
  }
  return true;
}

void SdlApp::setPaused(bool paused) {
  // Going to the background can send two events in a row; the second changes nothing.
  if (paused == paused_) return;
  paused_ = paused;
  // The release of a held touch may not arrive while away, so touches are cancelled now.
  if (paused) touch_.cancel();
  if (auto* audio = engine_->module<AudioBackend>()) paused ? audio->pauseAll() : audio->resumeAll();
  lastTick_ = SDL_GetPerformanceCounter();  // the time away is not game time
}

void SdlApp::takeDueScreenshots() {
  // Several shots may fall due in one step; each is then written from the same picture.
  while (nextShot_ < run_.screenshots.size() && run_.screenshots[nextShot_].at <= runSeconds_ + 1e-6) {
    // The index moves on before writing, so a shot that fails is logged and not tried again, and
    // the run continues.
    const Screenshot& shot = run_.screenshots[nextShot_++];
    try {
      writePng(renderer_->readPixels(), shot.file);
      logLine("screenshot at " + std::to_string(runSeconds_) + " s: " + shot.file);
    } catch (const std::exception& e) {
      logLine(e.what());
      exitCode_ = 1;
    }
  }
}

// Touches are measured in window units and the viewport in pixels; on a high-density screen a
// 400-unit window may have 800 pixels across.
void SdlApp::updateSizes() {
  int w = 0, h = 0;
  window_->size(w, h);
  touch_.setWindowSize(w, h);
  window_->drawableSize(w, h);
  renderer_->setViewport(w, h);
}

}  // namespace bd
