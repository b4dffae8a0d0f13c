#pragma once
// User-interface elements on the portrait canvas. The full widget set is built on these.
#include <memory>
#include <string>

#include "platform/describe.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui_draw.h"

namespace bd {

// A picture for images: a shape drawn from its content description (or a generated image) into
// pixels the UI draws. Sizes are in pixels.
class Sprite {
 public:
  enum class Shape { Rect, RoundRect, Circle, Ring, Triangle, Picture };
  std::string name;
  Color color;                      // fill
  Shape shape = Shape::Rect;
  int width = 64;
  int height = 64;
  float radius = 0;                 // RoundRect corner radius
  float thickness = 0;              // Ring: width of the band
  float rotation = 0;               // Triangle: degrees clockwise from pointing up
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0;           // 0: no outline
  ImageData image;                  // what the UI draws

  // Draws the shape into image (anti-aliased edges); a Picture keeps the pixels it was given.
  void render();
};

class Image : public Component {
  BD_COMPONENT(Image)
 public:
  static void describe(Describer<Image>& d);
  SpritePtr sprite;
  Color color;
  float fillAmount = 1.0f;
};

}  // namespace bd
