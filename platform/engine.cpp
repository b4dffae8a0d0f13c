/*
 * Owns the scene and its services and drives them one frame at a time. runFrame gives the new
 * frame number to the trace and tweens before anything else can use it, then runs the frame's
 * steps in order. Scene loads asked for during a frame wait until its updates, tweens and deferred
 * destruction are done.
 */
#include "platform/engine.h"

#include <chrono>
#include <exception>
#include <string>

#include "platform/core/log.h"

namespace bd {

Engine::Engine() : store_(traced(makeMemoryStore(), trace_)), scene_(std::make_unique<Scene>(*this)) {
  // Copied only for a trace that keeps it: an untraced log line allocates nothing.
  logSink_ = addLogSink([this](std::string_view text) {
    if (trace_.enabled()) trace_.log(std::string(text));
  });
}

Engine::~Engine() {
  // Shutdown is not part of the run: its hooks must not write into sinks their owners may have
  // torn down already.
  trace_.setSink(nullptr);
  for (auto& m : modules_) m->sceneClearing(*this);
  scene_->clearAll();
  sequences_.clear();
  tweens_.clear();
  // The scene goes before the modules, so they still exist while it is destroyed.
  scene_.reset();
  modules_.clear();
  // The log sink captured this engine, so it must be removed before the engine is gone.
  removeLogSink(logSink_);
}

void Engine::setStore(std::unique_ptr<KeyValueStore> store) { store_ = traced(std::move(store), trace_); }

Camera* Engine::mainCamera() { return scene_->findObjectOfTypeWithTag<Camera>("MainCamera"); }

namespace {
using Stopwatch = std::chrono::steady_clock;
double microsecondsSince(Stopwatch::time_point start) {
  return std::chrono::duration<double, std::micro>(Stopwatch::now() - start).count();
}
}  // namespace

// Only notes the index for runFrame to load. A second call in the same frame replaces the first,
// and a negative index counts as none.
void Engine::loadScene(int buildIndex) { pendingScene_ = buildIndex; }

void Engine::loadSceneNow(int buildIndex) {
  for (auto& m : modules_) m->sceneClearing(*this);
  scene_->clearForSceneLoad();
  // Set before the loader runs, so sceneIndex already gives the new scene while it is being built.
  sceneIndex_ = buildIndex;
  trace_.scene(buildIndex);
  if (sceneLoader_) sceneLoader_(*this, buildIndex);
}

void Engine::setMaterialFloat(Material& material, const std::string& property, float value) {
  material.setFloat(property, value);
  if (trace_.enabled()) trace_.record("material", {{"property", property}, {"value", value}});
}

void Engine::runFrame(float seconds) {
  const Stopwatch::time_point frameStart = Stopwatch::now();
  clock_.beginFrame(seconds);
  trace_.setFrame(clock_.frameCount(), clock_.time());
  tweens_.setCurrentFrame(clock_.frameCount());
  const float dt = clock_.deltaTime();

  if (frameStartHook_) {
    try {
      frameStartHook_();
    } catch (const std::exception& e) {
      logLine(std::string("error in a frame-start hook: ") + e.what());
    }
  }

  try {
    input_.dispatch();
  } catch (const std::exception& e) {
    logLine(std::string("error in a touch handler: ") + e.what());
  }

  for (auto& m : modules_) {
    try {
      m->frameUpdate(*this);
    } catch (const std::exception& e) {
      logLine(std::string("error in a facility's frame update: ") + e.what());
    }
  }

  const Stopwatch::time_point physicsStart = Stopwatch::now();
  fixedAccumulator_ += dt;
  int steps = 0;
  // Time short of a step carries over: with 0.02 steps, a dt of 0.05 gives two and leaves 0.01.
  // The small slack keeps rounding from delaying a step that is due.
  while (fixedAccumulator_ + 1e-6f >= fixedDeltaTime && steps < maxFixedStepsPerFrame) {
    for (auto& m : modules_) m->fixedStep(*this, fixedDeltaTime);
    fixedAccumulator_ -= fixedDeltaTime;
    ++steps;
  }
  // With the default limits and a dt of 0.2, five steps use 0.1 and the other 0.1 is dropped; a
  // remainder of at most one step is kept.
  if (steps == maxFixedStepsPerFrame && fixedAccumulator_ > fixedDeltaTime) fixedAccumulator_ = 0;  // too slow: drop the backlog
  frameCost_.physicsUs = microsecondsSince(physicsStart);

  scene_->runStarts();
  scene_->runUpdates();
  sequences_.resumeDue();
  try {
    tweens_.advance(dt);
  } catch (const std::exception& e) {
    logLine(std::string("error in a tween callback: ") + e.what());
  }
  scene_->flushDestroyed();
  if (pendingScene_ >= 0) {
    const int index = pendingScene_;
    // Cleared first, so that a load requested while loading stays pending for the next frame.
    pendingScene_ = -1;
    loadSceneNow(index);
  }
  // Content asked for ahead of its use is read a piece a frame, after the frame's own work.
  if (resources_) resources_->stepAhead();
  frameCost_.updateUs = microsecondsSince(frameStart);
}

void Engine::render() {
  for (auto& m : modules_) m->render(*this);
}

}  // namespace bd
