// 10,000 simultaneous tweens advanced by one frame: the cost per tween per frame.
// Goal: under 30 ns per tween.
#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace {

void SimultaneousTweens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bd::Engine engine;
  for (int i = 0; i < count; ++i) {
    bd::Transform& t = engine.scene().createObject("Tile").transform();
    // Long enough never to finish during the run; alternate kinds as a level does.
    if (i % 2)
      engine.tweens().moveLocal(t, bd::Vec3(0, 5, 0), 1e6f);
    else
      engine.tweens().rotate(t, bd::quatFromEuler({0, 90, 0}), 1e6f).ease(bd::Ease::Linear);
  }
  engine.runFrame(1.0f / 60);
  for (auto _ : state) engine.runFrame(1.0f / 60);
  state.counters["per_tween"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SimultaneousTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
