#pragma once
// The part of an image a fill amount shows, as quads in the image's unit square (0..1, x right,
// y up). A radial fill is one quad per quarter turn it covers (a partly covered quarter may be a
// triangle: a quad with two equal corners).
#include <array>
#include <vector>

#include "platform/ui/ui.h"

namespace bd {

using UnitQuad = std::array<Vec2, 4>;

void imageFillQuads(Image::FillMethod method, int origin, bool clockwise, float amount, std::vector<UnitQuad>& out);

}  // namespace bd
