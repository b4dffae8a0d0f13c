#pragma once
// The two ways to run the game: in a window, or headless. Each wires the engine with its bindings,
// loads the first scene and runs until the run is over; both return the process exit code.
#include "app/options.h"
#include "app/run_script.h"

namespace bd {

int runWindowed(const Options& options, RunScript& script);
int runHeadless(const Options& options, RunScript& script);

}  // namespace bd
