#include "app/run_script.h"

namespace bd {

namespace {
constexpr double kHeadlessDefaultSeconds = 10;
// Long enough for the last step's effects (a scene load, a tween's first frames) to reach the trace.
constexpr double kScenarioTailSeconds = 1;
}  // namespace

RunScript::RunScript(const Options& o) {
  if (!o.scenarioFile.empty()) scenario_ = Scenario::load(o.scenarioFile);
  if (!o.traceFile.empty()) trace_ = std::make_unique<TraceWriter>(o.traceFile);
  if (!o.statsFile.empty()) stats_ = std::make_unique<FrameStatsFile>(o.statsFile);
}

void RunScript::attach(Engine& engine) {
  if (trace_) engine.trace().setSink([w = trace_.get()](const TraceEvent& e) { w->write(e); });
  // Steps apply inside the frame they are due in, so what they cause carries that frame's time,
  // also when a step stops the game's clock.
  if (scenario_) engine.setFrameStartHook([this, &engine] { scenario_->applyDue(engine, runSeconds_); });
}

void RunScript::beforeFrame(float seconds) {
  runSeconds_ += seconds;
  if (stats_) stats_->beforeFrame();
}

void RunScript::afterFrame(Engine& engine, double renderUs, int drawCalls) {
  if (stats_) stats_->afterFrame(engine, renderUs, drawCalls);
}

double RunScript::headlessSeconds(const Options& o) const {
  if (o.seconds > 0) return o.seconds;
  if (scenario_) return scenario_->lastTime() + kScenarioTailSeconds;
  return kHeadlessDefaultSeconds;
}

void RunScript::finish(Engine& engine) {
  if (!trace_) return;
  engine.trace().setSink(nullptr);
  try {
    trace_->writeEnd(engine.clock().frameCount(), engine.clock().time(), engine.store());
  } catch (const std::runtime_error& e) {
    throw UsageError(e.what());
  }
}

}  // namespace bd
