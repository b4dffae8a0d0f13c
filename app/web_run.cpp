// The game in a browser: the browser calls one frame per animation frame after main has returned.
// The first frames synthesise the clips into the in-memory file system, one clip a frame, with the
// page's loading bar showing how far it is; then the game opens and plays.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/game.h"
#include "app/windowed_game.h"
#include "tools/clip-synth/clips.h"

namespace bd {

namespace {

EM_JS(void, showLoadingStep, (const char* what, int done, int total), {
  if (Module.bdLoading) Module.bdLoading(UTF8ToString(what), done, total);
});

EM_JS(void, showFailure, (const char* message), {
  if (Module.bdFailed) Module.bdFailed(UTF8ToString(message));
});

class BrowserRun {
 public:
  BrowserRun(const Options& o, RunScript& script) : options_(&o), script_(&script) {
    // Where the page's preloaded content is, and where the sounds are synthesised to.
    relocateBaseDirs("/content", "/clips");
  }

  // False once the run is over (or failed).
  bool frame() {
    try {
      if (game_) return game_->runFrame();
      const auto& clips = synth::allClips();
      if (nextClip_ < clips.size()) {
        synthesise(clips[nextClip_++]);
        showLoadingStep("sounds", static_cast<int>(nextClip_), static_cast<int>(clips.size()));
        return true;
      }
      game_ = std::make_unique<WindowedGame>(*options_, *script_);
      showLoadingStep("ready", 1, 1);
      return true;
    } catch (const std::exception& e) {
      const std::string message = std::string("bullion-dash: ") + e.what();
      std::fprintf(stderr, "%s\n", message.c_str());
      showFailure(message.c_str());
      return false;
    }
  }

  void finish() {
    if (game_) game_->finish();
  }

 private:
  void synthesise(const synth::ClipRecipe& clip) {
    std::error_code ec;
    std::filesystem::create_directories(baseClipsDir(), ec);
    synth::Buffer b(clip.seconds, clip.music);
    clip.render(b);
    synth::finish(b);
    std::string error;
    if (!synth::writeWav((baseClipsDir() / (std::string(clip.name) + ".wav")).string(), b, &error))
      throw std::runtime_error("clip " + std::string(clip.name) + ": " + error);
  }

  const Options* options_;
  RunScript* script_;
  size_t nextClip_ = 0;
  std::unique_ptr<WindowedGame> game_;
};

void browserFrame(void* arg) {
  auto* run = static_cast<BrowserRun*>(arg);
  if (run->frame()) return;
  emscripten_cancel_main_loop();
  run->finish();
  delete run;
}

}  // namespace

int runWindowed(const Options& o, RunScript& script) {
  // No simulated infinite loop: main returns and the heap-held run goes on, paced by the browser.
  emscripten_set_main_loop_arg(browserFrame, new BrowserRun(o, script), 0, 0);
  return 0;
}

}  // namespace bd
