// Instantiating a 1,000-object template (a level-sized tree with a behaviour on every object).
// Goal: under 1 ms on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine.h"

namespace {

struct Piece : bd::Behaviour {
  float value = 0;
  // Gives every object a creation hook that does a little work.
  void onCreate() override { value = 1; }
};

bd::Template levelSizedTemplate() {
  bd::Template t;
  t.path = "Bench/Level";
  t.root.name = "Level";
  for (int group = 0; group < 37; ++group) {
    bd::TemplateNode g;
    g.name = "Group" + std::to_string(group);
    g.position = bd::Vec3(0, 0, group * 10.0f);
    for (int item = 0; item < 26; ++item) {  // 1 + 37 + 37 * 26 = 1000 objects
      bd::TemplateNode n;
      n.name = "Item" + std::to_string(item);
      n.position = bd::Vec3(item * 0.5f, 0, 0);
      n.rotation = bd::quatFromEuler(bd::Vec3(0, item * 10.0f, 0));
      // The factory makes a separate Piece for each object on each instantiation; the null last
      // argument means no fields are configured.
      n.components.push_back(bd::ComponentSpec{"Piece", [] { return std::make_unique<Piece>(); }, nullptr});
      g.children.push_back(std::move(n));
    }
    // The group is moved into the root only once its 26 items are in it, since g is given up here.
    t.root.children.push_back(std::move(g));
  }
  return t;
}

// Counts the node itself plus its whole subtree: a group gives 1 + 26 = 27, and the root 1 + 37 *
// 27 = 1000.
int countNodes(const bd::TemplateNode& n) {
  int c = 1;
  for (const auto& child : n.children) c += countNodes(child);
  return c;
}

void InstantiateLevelSizedTemplate(benchmark::State& state) {
  bd::Engine engine;
  const bd::Template t = levelSizedTemplate();
  for (auto _ : state) {
    bd::GameObject& root = engine.scene().instantiate(t, bd::Vec3(0), bd::identityQuat());
    state.PauseTiming();
    // The old tree is destroyed and a frame run while the clock is stopped, so the reported time
    // covers instantiate alone.
    engine.scene().destroy(root);
    engine.runFrame(1.0f / 60);
    state.ResumeTiming();
  }
  state.counters["objects"] = countNodes(t.root);
}
BENCHMARK(InstantiateLevelSizedTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
