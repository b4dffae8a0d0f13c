#pragma once
// User-interface elements on the portrait canvas. The full widget set is built on these.
#include <memory>
#include <string>

#include "platform/describe.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace bd {

class Sprite {
 public:
  std::string name;
  Color color;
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
