// Sampling a 1 km level path of 200 control points: point and rotation at a distance.
// Goal: under 100 ns per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine.h"
#include "platform/core/path.h"

namespace {

void PathPointAndRotation(benchmark::State& state) {
  bd::Engine engine;
  bd::LevelPath& path = engine.scene().createObject("Path").addComponent<bd::LevelPath>();
  for (int i = 0; i < 200; ++i)
    path.points.push_back(bd::Vec3(8.0f * std::sin(i * 0.3f), 0, i * 1000.0f / 199.0f));
  path.rebuild();
  // Distances spread over the whole road, in an order that defeats any caching of the last segment.
  std::vector<float> distances(4096);
  uint32_t x = 12345;
  for (float& d : distances) {
    x = x * 1664525u + 1013904223u;
    d = static_cast<float>(x >> 8) / static_cast<float>(1u << 24) * path.length() * 1.2f;
  }
  size_t i = 0;
  for (auto _ : state) {
    const float d = distances[i++ & 4095];
    benchmark::DoNotOptimize(path.pointAtDistance(d, bd::EndOfPathMode::Loop));
    benchmark::DoNotOptimize(path.rotationAtDistance(d, bd::EndOfPathMode::Loop));
  }
  state.counters["samples"] = static_cast<double>(path.samples().size());
  state.counters["length_m"] = path.length();
}
BENCHMARK(PathPointAndRotation);

}  // namespace
