#pragma once
// Scenarios: timed inputs for a headless (or fixed-step windowed) run, one JSON object a line:
//   {"at": 1.5, "do": "call", "component": "GameManager", "op": "NextLevel"}
//   {"at": 2, "do": "press", "object": "TapToStart"}
//   {"at": 2, "do": "down", "x": 540, "y": 960}   {"do": "move", "dx": 12.5}   {"do": "up"}
//   {"at": 3, "do": "network", "state": "offline"}
//   {"at": 4, "do": "dump", "component": "Player"}   {"at": 4, "do": "dump", "object": "child"}
//   {"at": 5, "do": "ad", "event": "finish"}   (the playing video's countdown ends; "close" closes
//   it, also early; "fail": the next show fails)
// Each step is applied before the first frame that ends at or after its "at", in seconds of the run
// (frames of 1/60 s: game seconds, except while a video holds the game's clock).
#include <string>
#include <vector>

namespace bd {

class Engine;

// The longest run a command line or a scenario may ask for (about eleven and a half days of frames).
inline constexpr double kMaxRunSeconds = 1e6;

struct ScenarioStep {
  double at = 0;
  std::string action;  // call, press, down, move, up, network, dump, ad
  std::string component, op, object, state, event;
  float x = 0, y = 0, dx = 0;
  int line = 0;
};

class Scenario {
 public:
  // Reads and checks a scenario file; throws ContentError naming file, line and problem.
  static Scenario load(const std::string& path);
  static Scenario parse(const std::string& text, const std::string& name);

  // Applies every step due for a frame that ends at frameTime seconds of the run. Presses, network
  // changes and ad events go to the engine's UI, Device and LocalAdNetwork modules.
  void applyDue(Engine& engine, double frameTime);
  bool finished() const { return next_ >= steps_.size(); }
  double lastTime() const { return steps_.empty() ? 0 : steps_.back().at; }
  const std::vector<ScenarioStep>& steps() const { return steps_; }

 private:
  void apply(Engine& engine, const ScenarioStep& s);
  std::string name_;
  std::vector<ScenarioStep> steps_;
  size_t next_ = 0;
};

}  // namespace bd
