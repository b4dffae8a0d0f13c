#pragma once
// Audio clips and sources.
#include <memory>
#include <string>

namespace bd {

// A sound by name; `file` is the WAV file it plays (clips are synthesised into the build tree).
class AudioClip {
 public:
  std::string name;
  std::string file;
};

}  // namespace bd
