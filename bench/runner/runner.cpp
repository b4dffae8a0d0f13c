// The runner's steady costs: one running frame with the finger down (path point and rotation inside
// a turn, steering and lean), and the gold stack's tile operations. Each reports the allocations it
// makes per operation next to its time; the goal is none for the frame and for a gained tile (a
// dropped tile spawns its falling piece, which does allocate).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "flow/game_manager.h"
#include "platform/engine.h"
#include "platform/core/path.h"
#include "platform/render/rendering.h"
#include "runner/player.h"
#include "support/allocation_counter.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A runner on a 1 km winding path with a full stack of pre-placed tiles; its first frame has run.
struct Track {
  bd::Engine engine;
  bd::Player* player = nullptr;
  bd::LevelPath* path = nullptr;

  Track() {
    bd::Scene& scene = engine.scene();
    bd::GameManager& manager = scene.createObject("GameManager").addComponent<bd::GameManager>();
    manager.setEnabled(false);  // it would build a level from the content
    manager.IsStart = true;
    bd::GameObject& level = scene.createObject("Level");
    path = &scene.createObject("Path", &level.transform()).addComponent<bd::LevelPath>();
    for (int i = 0; i < 200; ++i) path->points.push_back(bd::Vec3(8.0f * std::sin(i * 0.3f), 0, i * 1000.0f / 199.0f));
    path->rebuild();
    bd::GameObject& runner = scene.createObject("Player", &level.transform());
    player = &runner.addComponent<bd::Player>();
    bd::GameObject& child = scene.createObject("child", &runner.transform());
    bd::GameObject& stack = scene.createObject("GoldBartiles_Parent", &child.transform());
    for (int k = 0; k <= bd::Player::kTileCap; ++k) scene.createObject("Tile" + std::to_string(k), &stack.transform()).setActive(k == 0);
    auto piece = std::make_shared<bd::Template>();
    piece->path = piece->root.name = "TilePiece";
    auto gauge = std::make_shared<bd::Material>();
    gauge->setFloat("_Fill", 1.0f);

    player->child = &child.transform();
    player->levelPath = path;
    player->endOfPathMode = bd::EndOfPathMode::Loop;
    player->GoldBartiles_Parent = &stack.transform();
    player->particale_GoldBar = piece;
    player->Power_Mat = gauge;
    player->leftRightMin = -2.5f;
    player->leftRightMax = 2.5f;
    player->fog = false;
    engine.runFrame(kFrame);
    player->isTurn = true;
    engine.input().feedDown(bd::Vec2(540, 1500));
    engine.runFrame(kFrame);
  }
};

void RunnerFrame(benchmark::State& state) {
  Track track;
  bd::Input& input = track.engine.input();
  bd::Player& player = *track.player;
  int i = 0;
  const long before = bd::testing::allocationsSoFar();
  for (auto _ : state) {
    // Back and forth within the lean window.
    input.feedMove((i++ & 63) < 32 ? 2.0f : -2.0f);
    input.dispatch();
    player.onUpdate();
    benchmark::DoNotOptimize(player.transform().position());
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(bd::testing::allocationsSoFar() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RunnerFrame)->Repetitions(5)->ReportAggregatesOnly(true);

// The stack showing its first `tiles` tiles, as the runner carrying them would.
void stackOf(bd::Player& player, int tiles) {
  for (int k = 1; k <= bd::Player::kTileCap; ++k) player.GoldBartiles_Parent->child(k)->gameObject().setActive(k <= tiles);
  player.GoldTile_Value = tiles;
}

void AddGoldTile(benchmark::State& state) {
  Track track;
  bd::Player& player = *track.player;
  long allocations = 0;
  for (auto _ : state) {
    if (player.GoldTile_Value == bd::Player::kTileCap) {
      state.PauseTiming();
      stackOf(player, 0);
      player.Player_Changevalue = 0;
      state.ResumeTiming();
    }
    const long before = bd::testing::allocationsSoFar();
    player.AddGoldTile(1);
    allocations += bd::testing::allocationsSoFar() - before;
  }
  state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void DropGoldTile(benchmark::State& state) {
  Track track;
  bd::Player& player = *track.player;
  long allocations = 0;
  for (auto _ : state) {
    if (player.GoldTile_Value == 0) {
      state.PauseTiming();
      stackOf(player, bd::Player::kTileCap);
      // The falling pieces of the last round go now.
      track.engine.runFrame(2.0f);
      state.ResumeTiming();
    }
    const long before = bd::testing::allocationsSoFar();
    player.DropGoldTile();
    allocations += bd::testing::allocationsSoFar() - before;
  }
  state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

BENCHMARK(AddGoldTile)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DropGoldTile)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
