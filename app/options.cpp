/*
 * Turns the command line into Options, or into an exit code when the program should stop. CLI11
 * checks each value by itself, and parseOptions then checks what involves several options or a
 * format of the game's own. Those later checks throw the library's own error type, so one handler
 * reports both kinds. Values that need such work are gathered in locals and reach the Options only
 * after parsing.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <map>

#include "platform/bindings/headless/scenario.h"

namespace bd {

// The text is split at its first '=', so "A=B=5" is refused: "B=5" is not a number. from_chars
// takes a minus sign but no plus sign or leading space, and it reports 2147483648 as out of range
// instead of wrapping it.
std::optional<std::pair<std::string, int>> parsePreset(const std::string& text) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  const char* first = text.data() + eq + 1;
  const char* last = text.data() + text.size();
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // The end has to be compared because from_chars stops at the first character it cannot use: "5x"
  // reads as 5 without an error.
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return std::make_pair(text.substr(0, eq), value);
}

namespace {
// Seconds of a run: a finite number above 0 (or from 0) up to the longest run, so that counting
// its frames stays within an int.
CLI::Validator runSeconds(bool zeroAllowed) {
  // CLI11 takes an empty string from a validator as acceptance and any other text as the error to
  // show.
  return CLI::Validator(
      [zeroAllowed](std::string& text) -> std::string {
        double value = 0;
        try {
          value = std::stod(text);
        } catch (const std::exception&) {
          return "'" + text + "' is not a number of seconds";
        }
        // stod reads "inf" and "nan" without throwing, and NaN would pass every comparison here,
        // so the finite test is needed. The upper limit itself is allowed.
        if (!std::isfinite(value) || value < 0 || (!zeroAllowed && value == 0) || value > kMaxRunSeconds)
          return "'" + text + "' seconds: give a number " + (zeroAllowed ? "from 0" : "above 0") + " up to " +
                 std::to_string(static_cast<long>(kMaxRunSeconds));
        return {};
      },
      "SECONDS");
}
}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  std::vector<std::string> shotFiles;
  std::vector<double> shotTimes;
  std::vector<std::string> presets;
  uint64_t seed = 0;
  std::string ads = "fill";
  const std::map<std::string, AdBehaviour> adNames{{"fill", AdBehaviour::Fill}, {"nofill", AdBehaviour::NoFill}, {"fail", AdBehaviour::Fail}};
  CLI::App cli{"Bullion Dash: steer the runner through the gold."};
  cli.add_flag("--headless", o.headless, "Run without a window at 60 fixed frames per second");
  cli.add_option("--width", o.width, "Window width in points")->check(CLI::Range(64, 16384));
  cli.add_option("--height", o.height, "Window height in points")->check(CLI::Range(64, 16384));
  // take_all keeps every use of the option in order, which the pairing by index relies on:
  // --screenshot a.png --screenshot b.png --at 1 --at 2 takes a.png at 1 s and b.png at 2 s.
  cli.add_option("--screenshot", shotFiles, "Write a PNG of the window (pairs with --at, in order)")->take_all();
  cli.add_option("--at", shotTimes, "Second of the run of each --screenshot")->take_all()->check(runSeconds(true));
  cli.add_option("--seconds", o.seconds, "End the run after this many seconds of 60 fps frames")->check(runSeconds(false));
  cli.add_option("--scene", o.scene, "Build index of the first scene")->check(CLI::NonNegativeNumber);
  cli.add_option("--content", o.contentRoots, "An extra content folder, searched before the game's own (repeatable)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--fps", o.fps, "Target frame rate")->check(CLI::Range(1, 1000));
  cli.add_option("--platform", o.platform, "Run as on this system")->check(CLI::IsMember({"android", "ios", "desktop"}));
  cli.add_option("--network", o.network, "Fix the network's reachability")->check(CLI::IsMember({"online", "offline"}));
  auto* seedOption = cli.add_option("--seed", seed, "Seed of the game's random source");
  cli.add_option("--scenario", o.scenarioFile, "Timed inputs to apply (JSON lines; see docs/headless.md)")->check(CLI::ExistingFile);
  cli.add_option("--trace", o.traceFile, "Write what happens to this file (JSON lines)");
  cli.add_option("--stats", o.statsFile, "Write what each frame costs to this file (CSV; see docs/headless.md)");
  cli.add_option("--store", o.storeFile, "The player's store file (default: the user-data folder; headless: memory only)");
  cli.add_option("--set", presets, "Write an integer store key before the game starts, KEY=VALUE (repeatable)");
  cli.add_option("--ads", ads, "How the local ad network behaves: fill, nofill or fail (videos fail to show)")
      ->check(CLI::IsMember({"fill", "nofill", "fail"}));
  try {
    cli.parse(argc, argv);
    // The option object is true only when --seed was given, which keeps --seed 0 apart from no
    // seed at all.
    if (*seedOption) o.seed = seed;
    // at() finds its key because the check on --ads allows the same three words as the map. A new
    // behaviour has to be added to both.
    o.ads = adNames.at(ads);
    for (const std::string& p : presets) {
      auto preset = parsePreset(p);
      if (!preset) throw CLI::ValidationError("--set", "'" + p + "' is not KEY=VALUE with a whole number, like Level=5");
      o.presets.push_back(*preset);
    }
    // The counts must match before the loop below, which goes by the files and reads the times at
    // the same index.
    if (shotFiles.size() != shotTimes.size())
      throw CLI::ValidationError("--screenshot", "each --screenshot FILE needs its --at SECONDS (" + std::to_string(shotFiles.size()) +
                                                     " files, " + std::to_string(shotTimes.size()) + " times)");
    if (o.headless && !shotFiles.empty()) throw CLI::ValidationError("--screenshot", "a headless run has no window to take a screenshot of");
    for (size_t i = 0; i < shotFiles.size(); ++i) {
      // A screenshot exactly at the end is accepted: with --seconds 5, 5 passes and 5.1 is
      // refused. Zero seconds means the run has no set end, so no time is too late.
      if (o.seconds > 0 && shotTimes[i] > o.seconds)
        throw CLI::ValidationError("--at", "screenshot '" + shotFiles[i] + "' at " + std::to_string(shotTimes[i]) +
                                               " s comes after the run ends (--seconds " + std::to_string(o.seconds) + ")");
      o.screenshots.push_back({shotFiles[i], shotTimes[i]});
    }
  } catch (const CLI::ParseError& e) {
    // exit prints the help or the error and returns 0 for --help. The library has different codes
    // for its errors, and all of them become the one usage code.
    exitCode = cli.exit(e);
    if (exitCode != 0) exitCode = kUsageExitCode;
    return std::nullopt;
  }
  return o;
}

}  // namespace bd
