#pragma once
// What the user interface hands to a renderer each frame: textured, coloured quads in canvas pixels
// (reference 1080 x 1920, origin top left, y down), back to front.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace bd {

class Scene;

// A number no image has had before. Images take one when made and again whenever their pixels
// change, so a renderer that keeps textures by an image's address never takes a new image made
// where an old one lived for the old one.
inline uint64_t freshImageVersion() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

// RGBA8 pixels; set version to freshImageVersion() when the pixels change so a renderer re-uploads them.
struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  uint64_t version = freshImageVersion();
};

struct UiQuad {
  Vec2 corners[4];  // top left, top right, bottom right, bottom left (may be rotated)
  Vec2 uv[4];
  Color color;
  const ImageData* texture = nullptr;  // null: solid colour
  bool alphaTexture = false;           // texture holds coverage in its alpha (font glyphs)
};

struct UiDrawList {
  float canvasWidth = 1080;
  float canvasHeight = 1920;
  // Where the canvas lands in the window: window pixel = offset + canvas pixel * scale
  // (buildUiDrawList sets them for the window size it was given).
  Vec2 offset{0.0f};
  float scale = 1.0f;
  std::vector<UiQuad> quads;
  size_t picturesMade = 0;  // pictures read or drawn for this list: it shows them for the first time
  void clear() {
    quads.clear();
    picturesMade = 0;
  }
};

// Lays out every active canvas of the scene for a window of the given size in pixels and fills
// the list (implemented by the UI).
void buildUiDrawList(Scene& scene, Vec2 windowPixels, UiDrawList& out);

}  // namespace bd
