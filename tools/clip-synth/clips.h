#pragma once
// The game's clips by name: one-shot effects and seamless music loops.
#include <vector>

#include "synth.h"

namespace synth {

struct ClipRecipe {
  const char* name;
  bool music;      // a seamless loop
  double seconds;  // length of the clip (for music, exactly one loop)
  void (*render)(Buffer&);
};

const std::vector<ClipRecipe>& allClips();

}  // namespace synth
