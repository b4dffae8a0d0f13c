#include "app/options.h"

#include <CLI/CLI.hpp>

namespace bd {

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  std::vector<std::string> shotFiles;
  std::vector<double> shotTimes;
  CLI::App cli{"Bullion Dash: steer the runner through the gold."};
  cli.add_flag("--headless", o.headless, "Run without a window at 60 fixed frames per second");
  cli.add_option("--width", o.width, "Window width in points")->check(CLI::Range(64, 16384));
  cli.add_option("--height", o.height, "Window height in points")->check(CLI::Range(64, 16384));
  cli.add_option("--screenshot", shotFiles, "Write a PNG of the window (pairs with --at, in order)")->take_all();
  cli.add_option("--at", shotTimes, "Game second of each --screenshot")->take_all()->check(CLI::NonNegativeNumber);
  cli.add_option("--seconds", o.seconds, "End the run after this many game seconds")->check(CLI::PositiveNumber);
  cli.add_option("--scene", o.scene, "Build index of the first scene")->check(CLI::NonNegativeNumber);
  cli.add_option("--content", o.contentRoots, "An extra content folder, searched before the game's own (repeatable)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--fps", o.fps, "Target frame rate")->check(CLI::Range(1, 1000));
  try {
    cli.parse(argc, argv);
    if (shotFiles.size() != shotTimes.size())
      throw CLI::ValidationError("--screenshot", "each --screenshot FILE needs its --at SECONDS (" + std::to_string(shotFiles.size()) +
                                                     " files, " + std::to_string(shotTimes.size()) + " times)");
    if (o.headless && !shotFiles.empty()) throw CLI::ValidationError("--screenshot", "a headless run has no window to take a screenshot of");
    for (size_t i = 0; i < shotFiles.size(); ++i) {
      if (o.seconds > 0 && shotTimes[i] > o.seconds)
        throw CLI::ValidationError("--at", "screenshot '" + shotFiles[i] + "' at " + std::to_string(shotTimes[i]) +
                                               " s comes after the run ends (--seconds " + std::to_string(o.seconds) + ")");
      o.screenshots.push_back({shotFiles[i], shotTimes[i]});
    }
  } catch (const CLI::ParseError& e) {
    exitCode = cli.exit(e);
    return std::nullopt;
  }
  return o;
}

}  // namespace bd
