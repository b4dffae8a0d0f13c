// bullion-dash: the game in a window (or headless with --headless).
#include <cstdio>
#include <exception>
#include <optional>

#include "app/game.h"
#include "app/options.h"
#include "app/run_script.h"
#include "platform/bindings/sqlite/sqlite_store.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  const auto options = bd::parseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  // A scenario or trace file that cannot be used is a usage error, found before anything runs.
  std::optional<bd::RunScript> script;
  try {
    script.emplace(*options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bullion-dash: %s\n", e.what());
    return bd::kUsageExitCode;
  }
  try {
    return options->headless ? bd::runHeadless(*options, *script) : bd::runWindowed(*options, *script);
  } catch (const bd::StoreError& e) {
    // A store path that is not a file, or a store another game is playing on: refused at start-up.
    std::fprintf(stderr, "bullion-dash: %s\n", e.what());
    return bd::kUsageExitCode;
  } catch (const bd::UsageError& e) {
    std::fprintf(stderr, "bullion-dash: %s\n", e.what());
    return bd::kUsageExitCode;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bullion-dash: %s\n", e.what());
    return 1;
  }
}
