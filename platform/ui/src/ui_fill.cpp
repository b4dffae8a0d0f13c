#include "platform/ui/src/ui_fill.h"

#include <algorithm>
#include <cmath>

namespace bd {

namespace {

// Turns v by a quarter turn clockwise (y up), or counter-clockwise.
Vec2 quarterTurn(Vec2 v, bool clockwise) { return clockwise ? Vec2(v.y, -v.x) : Vec2(-v.y, v.x); }

Vec2 toUnit(Vec2 centred) { return centred * 0.5f + Vec2(0.5f); }

// Quarters of a square centred on the origin with half-size 1: each starts at an edge midpoint,
// passes a corner at 45 degrees and ends at the next midpoint.
void radialQuads(int origin, bool clockwise, float amount, std::vector<UnitQuad>& out) {
  static const Vec2 kStarts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // bottom, right, top, left
  Vec2 start = kStarts[std::clamp(origin, 0, 3)];
  const float degrees = amount * 360.0f;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const float covered = std::clamp(degrees - 90.0f * quarter, 0.0f, 90.0f);
    const Vec2 next = quarterTurn(start, clockwise);
    if (covered > 0) {
      const Vec2 corner = start + next;
      const Vec2 centre(0.0f);
      if (covered <= 45.0f) {
        const Vec2 end = start + next * std::tan(glm::radians(covered));
        out.push_back({toUnit(centre), toUnit(start), toUnit(end), toUnit(end)});
      } else {
        const Vec2 end = next + start * std::tan(glm::radians(90.0f - covered));
        out.push_back({toUnit(centre), toUnit(start), toUnit(corner), toUnit(end)});
      }
    }
    start = next;
  }
}

}  // namespace

void imageFillQuads(Image::FillMethod method, int origin, bool clockwise, float amount, std::vector<UnitQuad>& out) {
  const float a = std::clamp(amount, 0.0f, 1.0f);
  if (method == Image::FillMethod::None) {
    out.push_back({Vec2(0, 1), Vec2(1, 1), Vec2(1, 0), Vec2(0, 0)});
    return;
  }
  if (a <= 0) return;
  switch (method) {
    case Image::FillMethod::Horizontal: {
      const float x0 = origin == 1 ? 1 - a : 0, x1 = origin == 1 ? 1 : a;
      out.push_back({Vec2(x0, 1), Vec2(x1, 1), Vec2(x1, 0), Vec2(x0, 0)});
      break;
    }
    case Image::FillMethod::Vertical: {
      const float y0 = origin == 1 ? 1 - a : 0, y1 = origin == 1 ? 1 : a;
      out.push_back({Vec2(0, y1), Vec2(1, y1), Vec2(1, y0), Vec2(0, y0)});
      break;
    }
    case Image::FillMethod::Radial360: radialQuads(origin, clockwise, a, out); break;
    case Image::FillMethod::None: break;
  }
}

}  // namespace bd
