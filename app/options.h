#pragma once
// The game's command line, parsed in one place so that new options are one line each.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bd {

struct ScreenshotRequest {
  std::string file;
  double at = 0;  // seconds of the run
};

// How the local ad network behaves: videos load, never load, or load but fail to show.
enum class AdBehaviour { Fill, NoFill, Fail };

// The exit code of a bad command line, scenario or trace file.
inline constexpr int kUsageExitCode = 2;

// Something the command line named cannot be used (a trace file that could not be written).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  bool headless = false;  // the same game with no window, 60 fixed frames per second
  int width = 540;        // window size in points
  int height = 960;
  std::vector<ScreenshotRequest> screenshots;
  double seconds = 0;     // > 0: end the run after this many seconds of frames
  int scene = 0;          // build index of the first scene
  std::vector<std::string> contentRoots;  // searched before the game's own content
  int fps = 60;           // target frame rate
  std::string platform;   // "android", "ios", "desktop"; empty: the build's own
  std::string network;    // "online", "offline"; empty: what the system reports
  std::optional<uint64_t> seed;  // the game's random source
  std::string scenarioFile;
  std::string traceFile;
  std::string statsFile;  // a CSV row per frame: what it cost
  std::string storeFile;  // the player's store; empty: user-data folder (window) or memory (headless)
  std::vector<std::pair<std::string, int>> presets;  // store keys written before the game starts
  AdBehaviour ads = AdBehaviour::Fill;
  // Windowed runs that follow a scenario, take screenshots or end on time use fixed 1/60 s frames,
  // so they repeat.
  bool fixedStep() const { return headless || !scenarioFile.empty() || !screenshots.empty() || seconds > 0; }
};

// "Level=5" -> {"Level", 5}; nothing when the text is not KEY=integer (32-bit) with a non-empty key.
std::optional<std::pair<std::string, int>> parsePreset(const std::string& text);

// Parses argv. Returns nothing when the program should end at once (--help, or a bad command line,
// which is reported on stderr); exitCode then says with what (kUsageExitCode for a bad one).
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

}  // namespace bd
