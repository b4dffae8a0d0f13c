// Loading a level of 2,000 objects: reading and preparing its file once (with a nested segment
// template used 100 times), and instantiating the loaded template into a scene.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>

#include "platform/content/src/content_loader.h"
#include "platform/engine.h"

namespace {

// A temporary content root holding Levels/Big (1 + 100 segments x 20 objects) and its parts.
class BigLevel {
 public:
  // A segment is its own root plus 19 bars, so 20 objects; the level adds one root to 100
  // segments, which makes 2,001.
  BigLevel() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bd-bench-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string's own buffer, so pattern must stay
    // writable. On failure the throw leaves the constructor and the destructor never runs.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    root = pattern;
    write("Mats/Gold.json", R"({"material": {"shader": "Lit", "color": "#ffcc33"}})");
    std::string segment = R"({"template": {"name": "Segment", "components": [
      {"type": "MeshRenderer", "shape": "Box", "size": [4, 0.2, 10], "material": "Mats/Gold"}], "children": [)";
    for (int i = 0; i < 19; ++i)
      segment += std::string(i ? "," : "") + R"({"name": "Bar)" + std::to_string(i) + R"(", "position": [0, 0.5, )" +
                 std::to_string(i * 0.5) + R"(], "rotation": [0, 90, 0], "components": [
        {"type": "MeshRenderer", "shape": "Box", "size": [0.6, 0.2, 0.3], "material": "Mats/Gold", "color": [1, 0.9, 0.2]},
        {"type": "TextMesh", "text": "+1", "size": 0.5, "billboard": true}]})";
    write("Prefabs/Segment.json", segment + "]}}");
    std::string level = R"({"template": {"name": "Level", "children": [)";
    // Each use of the segment moves it 10 further along z and overrides Bar3, so the load also
    // pays for applying overrides.
    for (int i = 0; i < 100; ++i)
      level += std::string(i ? "," : "") + R"({"template": "Prefabs/Segment", "name": "Segment)" + std::to_string(i) +
               R"(", "position": [0, 0, )" + std::to_string(i * 10) + R"(], "overrides": {"Bar3": {"active": false}}})";
    write("Levels/Big.json", level + "]}}");
  }
  ~BigLevel() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;

 private:
  void write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    // The temporary stream closes at the end of this statement, so the text is flushed before a
    // loader opens the file.
    std::ofstream(root / relative) << text;
  }
};

void BM_LoadLevelFile(benchmark::State& state) {
  BigLevel level;
  for (auto _ : state) {
    // A new loader for each iteration keeps templates held by the previous one from being reused;
    // its construction and destruction are timed too.
    bd::ContentResources resources({level.root}, level.root / "clips");
    benchmark::DoNotOptimize(resources.loadTemplate("Levels/Big"));
  }
}
BENCHMARK(BM_LoadLevelFile)->Unit(benchmark::kMillisecond);

void instantiateRepeatedly(benchmark::State& state, const bd::Template& t) {
  bd::Engine engine;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&engine.scene().instantiate(t));
    state.PauseTiming();
    // Emptying the scene is untimed, and each pass starts without the previous level's objects.
    engine.scene().clearAll();
    state.ResumeTiming();
  }
  // Written out by hand from BigLevel's sizes, so it has to change with them.
  state.counters["objects"] = static_cast<double>(1 + 100 * 20);
}

void BM_InstantiateLevel(benchmark::State& state) {
  BigLevel level;
  bd::ContentResources resources({level.root}, level.root / "clips");
  // The pointer that loadTemplate returns lives until this whole call ends, so the reference stays
  // valid through the timing loop.
  instantiateRepeatedly(state, *resources.loadTemplate("Levels/Big"));
}
BENCHMARK(BM_InstantiateLevel)->Unit(benchmark::kMillisecond);

// The same objects and components with no field set: what the scene itself costs, for the ratio.
void withoutFields(bd::TemplateNode& node) {
  // Only the step that sets fields is dropped; the component entries remain.
  for (bd::ComponentSpec& c : node.components) c.configure = nullptr;
  for (bd::TemplateNode& child : node.children) withoutFields(child);
}

void BM_InstantiateLevelWithoutFields(benchmark::State& state) {
  BigLevel level;
  bd::ContentResources resources({level.root}, level.root / "clips");
  bd::Template bare = *resources.loadTemplate("Levels/Big");
  withoutFields(bare.root);
  instantiateRepeatedly(state, bare);
}
BENCHMARK(BM_InstantiateLevelWithoutFields)->Unit(benchmark::kMillisecond);

}  // namespace
