#pragma once
// The windowed app's life: pumps window events (touch input, resizing, going to the background and
// back), runs one game frame, draws it, writes the screenshots that are due, and caps the frame
// rate at the game's target (a browser paces the frames itself). While the window is minimised
// or the app is in the background no game time passes and sound is held.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/bindings/gl/gl_renderer.h"
#include "platform/bindings/sdl/sdl_touch.h"
#include "platform/bindings/sdl/sdl_window.h"
#include "platform/engine.h"

namespace bd {

struct Screenshot {
  std::string file;
  double at = 0;  // seconds of the run; taken on the first frame at or after it
};

struct AppRun {
  bool fixedStep = false;  // every frame 1/60 s of game time, however long it really takes
  // > 0: the run ends after this many seconds of frames. They are game seconds, except that they
  // go on while a video holds the game's clock (so a scripted run can never hang on one).
  double seconds = 0;
  std::vector<Screenshot> screenshots;
  // Called just before each game frame with its length (a scenario feeds its steps here).
  std::function<void(float seconds)> beforeFrame = nullptr;
  // Called after each frame is drawn and shown, with how long that took (stats).
  std::function<void(double renderSeconds)> afterFrame = nullptr;
};

// A file in the player's own data folder for the game (SDL's per-user path); empty when the
// system has none.
std::string userDataFile(const std::string& name);
// The user's cache folder for the game (what can be made again: drawn sprites, the glyph atlas);
// empty when the system has none, and in a browser, whose files last only as long as the page.
std::string userCacheFolder();

class SdlApp {
 public:
  SdlApp(Engine& engine, SdlWindow& window, GlRenderer& renderer, AppRun run);

  // One frame of the app (the web calls it once per animation frame). False once the run is over:
  // the window was closed, the app was terminated, or the run's seconds have passed.
  bool runFrame();
  bool paused() const { return paused_; }
  // 0, or 1 when a screenshot could not be written.
  int exitCode() const { return exitCode_; }

 private:
  bool pumpEvents();  // false on quit
  void setPaused(bool paused);
  void takeDueScreenshots();
  void updateSizes();

  Engine* engine_;
  SdlWindow* window_;
  GlRenderer* renderer_;
  AppRun run_;
  TouchFeeder touch_;
  size_t nextShot_ = 0;
  uint64_t lastTick_ = 0;
  double runSeconds_ = 0;  // the frames' seconds so far
  bool paused_ = false;
  int exitCode_ = 0;
};

}  // namespace bd
