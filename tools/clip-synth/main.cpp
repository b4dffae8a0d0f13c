// clip-synth: writes the game's clips as WAV files.
//   clip-synth <output directory> [clip name...]   (no names: every clip)
//   clip-synth --list
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "clips.h"

// Returns 2 when the arguments are missing, 1 when a step fails and 0 otherwise.
int main(int argc, char** argv) {
  using namespace synth;
  if (argc < 2) {
    std::fprintf(stderr, "usage: clip-synth <output directory> [clip name...] | --list\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--list") == 0) {
    for (const ClipRecipe& c : allClips()) std::printf("%s\n", c.name);
    return 0;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "clip-synth: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  // Names are checked before the first clip is rendered, so a typo stops the run before any sound
  // file is written.
  for (int i = 2; i < argc; ++i) {
    bool known = false;
    for (const ClipRecipe& c : allClips()) known = known || std::strcmp(c.name, argv[i]) == 0;
    if (!known) {
      std::fprintf(stderr, "clip-synth: unknown clip '%s' (--list shows the names)\n", argv[i]);
      return 1;
    }
  }
  // Looping over the recipes, not the arguments, renders a clip once even if its name is given
  // twice.
  for (const ClipRecipe& c : allClips()) {
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(c.name, argv[i]) == 0;
    if (!wanted) continue;
    Buffer b(c.seconds, c.music);
    c.render(b);
    // This must follow the whole render, because it scales by the loudest sample; a recipe's gains
    // therefore matter only relative to each other.
    finish(b);
    std::string error;
    if (!writeWav((dir / (std::string(c.name) + ".wav")).string(), b, &error)) {
      std::fprintf(stderr, "clip-synth: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
