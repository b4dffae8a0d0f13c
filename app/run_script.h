#pragma once
// What --scenario, --trace and --stats add to a run: the scenario's steps, applied before the frames
// they are due in, the trace, written as JSON lines and closed by the store's contents, and the
// frames' costs.
#include <memory>
#include <optional>

#include "app/frame_stats.h"
#include "app/options.h"
#include "platform/bindings/headless/scenario.h"
#include "platform/bindings/headless/trace_writer.h"
#include "platform/engine.h"

namespace bd {

class RunScript {
 public:
  // Reads the scenario and opens the trace and stats files; throws, naming the file (and the
  // scenario's line), when one cannot be had.
  explicit RunScript(const Options& o);

  // Sends the engine's trace to the file, from the first scene on, and applies the scenario's
  // steps at the start of the frames they are due in.
  void attach(Engine& engine);
  // Before every frame of the given length. Steps are timed in seconds of the run, which are game
  // seconds except while a video holds the game's clock.
  void beforeFrame(float seconds);
  // After every frame, with what drawing it cost (nothing headless).
  void afterFrame(Engine& engine, double renderUs = 0, int drawCalls = 0);
  // How long a headless run lasts: --seconds, else a moment past the scenario's last step.
  double headlessSeconds(const Options& o) const;
  // The trace's closing line; UsageError when the trace could not be written.
  void finish(Engine& engine);

 private:
  std::optional<Scenario> scenario_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<FrameStatsFile> stats_;
  double runSeconds_ = 0;  // the run's length once the coming frame has run
};

}  // namespace bd
