// Every clip the game plays, in the sound player's order.
#include "clips.h"

namespace synth {

void addEffects(std::vector<ClipRecipe>& out);
void addMusic(std::vector<ClipRecipe>& out);

const std::vector<ClipRecipe>& allClips() {
  static const std::vector<ClipRecipe> clips = [] {
    std::vector<ClipRecipe> out;
    addEffects(out);
    addMusic(out);
    return out;
  }();
  return clips;
}

}  // namespace synth
