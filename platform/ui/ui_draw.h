#pragma once
// What the user interface hands to a renderer each frame: textured, coloured quads in canvas pixels
// (reference 1080 x 1920, origin top left, y down), back to front.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace bd {

class Scene;

// RGBA8 pixels; bump version when the pixels change so a renderer re-uploads them.
struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  uint64_t version = 1;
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
  void clear() { quads.clear(); }
};

// Lays out every active canvas of the scene for a window of the given size in pixels and fills
// the list (implemented by the UI).
void buildUiDrawList(Scene& scene, Vec2 windowPixels, UiDrawList& out);

}  // namespace bd
