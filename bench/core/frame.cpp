// One frame with 10,000 updating behaviours: the cost of the update walk per behaviour.
// Goal: under 5 ns per behaviour update.
#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace {

struct Drifter : bd::Behaviour {
  bd::Vec3 velocity{0, 0, 1};
  void onUpdate() override {
    bd::Transform& t = transform();
    t.setLocalPosition(t.localPosition() + velocity * engine().clock().deltaTime());
  }
};

void FrameWithUpdatingBehaviours(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bd::Engine engine;
  for (int i = 0; i < count; ++i) engine.scene().createObject("Drifter").addComponent<Drifter>();
  engine.runFrame(1.0f / 60);  // onStart for all
  for (auto _ : state) engine.runFrame(1.0f / 60);
  state.counters["per_behaviour"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameWithUpdatingBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
