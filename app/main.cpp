// bullion-dash: the game in a window (or headless with --headless).
#include <cstdio>
#include <exception>

#include "app/game.h"
#include "app/options.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  const auto options = bd::parseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  try {
    return options->headless ? bd::runHeadless(*options) : bd::runWindowed(*options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bullion-dash: %s\n", e.what());
    return 1;
  }
}
