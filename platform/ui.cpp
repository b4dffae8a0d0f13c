/*
 * Registers the Image component and describes its sprite, colour and fill amount.
 */
#include "platform/ui.h"

namespace bd {

BD_REGISTER(Image)
void Image::describe(Describer<Image>& d) {
  d.field("sprite", &Image::sprite).field("color", &Image::color).field("fillAmount", &Image::fillAmount);
}

}  // namespace bd
