#pragma once
// The game's command line, parsed in one place so that new options are one line each.
#include <optional>
#include <string>
#include <vector>

namespace bd {

struct ScreenshotRequest {
  std::string file;
  double at = 0;  // game seconds
};

struct Options {
  bool headless = false;  // the same game with no window, 60 fixed frames per second
  int width = 540;        // window size in points
  int height = 960;
  std::vector<ScreenshotRequest> screenshots;
  double seconds = 0;     // > 0: end the run after this much game time
  int scene = 0;          // build index of the first scene
  std::vector<std::string> contentRoots;  // searched before the game's own content
  int fps = 60;           // target frame rate
  // Windowed runs that take screenshots or end on time use fixed 1/60 s frames, so they repeat.
  bool fixedStep() const { return headless || !screenshots.empty() || seconds > 0; }
};

// Parses argv. Returns nothing when the program should end at once (--help, or a bad command line,
// which is reported on stderr); exitCode then says with what.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

}  // namespace bd
