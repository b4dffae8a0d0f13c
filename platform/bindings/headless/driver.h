#pragma once
// Runs the engine at a fixed 60 frames per second with no window: the clock of tests and of the
// headless app.
namespace bd {

class Engine;

inline constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;

// Runs n frames of 1/60 s each.
void runFrames(Engine& engine, int n);
// Runs as many 1/60 s frames as cover the given real seconds (at least one for any positive
// duration); returns the number of frames run.
int runSeconds(Engine& engine, float seconds);

}  // namespace bd
