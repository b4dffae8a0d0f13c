#pragma once
// Resources by the game's own paths ("Levels/Level 7", "Levels/Mats/Sunset7"): templates,
// materials, audio clips and sprites, loaded from content roots and cached after the first load.
// A path never leaves a content root. A malformed file raises ContentError naming file, line and
// field; it never crashes the game.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest number, either way, a content file may give where a float is read: far past any
// sound size, speed or time, and small enough that the game's arithmetic on it stays finite.
inline constexpr double kLargestContentNumber = 1e9;

class Resources {
 public:
  virtual ~Resources() = default;
  virtual TemplatePtr loadTemplate(const std::string& path) = 0;
  virtual MaterialPtr loadMaterial(const std::string& path) = 0;
  virtual AudioClipPtr loadClip(const std::string& path) = 0;
  virtual SpritePtr loadSprite(const std::string& path) = 0;
  // The scene of a build index (0 the consent scene, 1 the game scene).
  virtual TemplatePtr loadScene(int buildIndex) = 0;
  // The text of content/<path><extension> (for facilities with their own formats, such as
  // animation controllers), found and checked like every other resource.
  virtual std::string loadText(const std::string& path, const std::string& extension) = 0;

  // Reads a template ahead of its use, a piece in each of the frames to come (see stepAhead), so
  // that loading it later finds it ready. A template that cannot be read is left to its load,
  // which reports it. Asking for another drops the unfinished one, and so does stopReadingAhead.
  virtual void readAhead(const std::string& /*path*/) {}
  virtual void stopReadingAhead() {}
  // One piece of the reading ahead (the file, each new template's preparation, the engine's
  // template); false once nothing is left to read.
  virtual bool stepAhead() { return false; }
  // The rest of the reading ahead at once, for a frame that has the time (the one under the splash):
  // what the pieces would read, without splitting it for frames.
  virtual void finishReadingAhead() {
    while (stepAhead()) {
    }
  }
  // The template of path if it is read already (ahead or by a load) and good to hand out; null
  // otherwise. It reads nothing.
  virtual TemplatePtr templateIfRead(const std::string& /*path*/) { return nullptr; }
};

}  // namespace bd
