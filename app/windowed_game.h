#pragma once
// The game in a window, every part of it on the heap: on the web the browser calls each frame
// after main has returned, so nothing a frame touches may live on a stack.
#include <memory>

#include "app/modules.h"
#include "app/options.h"
#include "app/run_script.h"
#include "platform/bindings/sdl/sdl_app.h"
#include "platform/bindings/sdl/sdl_window.h"
#include "platform/content/src/content_loader.h"
#include "platform/engine.h"

namespace bd {

class WindowedGame {
 public:
  // Opens the window, installs the modules and loads the first scene.
  WindowedGame(const Options& o, RunScript& script);

  // One frame; false once the run is over.
  bool runFrame() { return app_->runFrame(); }
  // Closes the trace and returns the run's exit code.
  int finish();

 private:
  RunScript* script_;
  SdlWindow window_;
  ContentResources content_;
  SaveFiles files_;
  Engine engine_;
  std::unique_ptr<SdlApp> app_;
};

}  // namespace bd
