#include "platform/bindings/gl/overlay_geometry.h"

#include <algorithm>

#include "platform/bindings/gl/render_list.h"
#include "platform/ui/src/font.h"
#include "platform/render/rendering.h"

namespace bd {

namespace {
constexpr float kGlyphPixels = 64;  // the size labels are laid out at before scaling to the world
constexpr float kScreenMargin = 0.03f;  // of the half screen, kept clear around a label held inside
}

void QuadGeometry::clear() {
  vertices_.clear();
  runs_.clear();
}

void QuadGeometry::addQuad(const Vec3 corners[4], const Vec2 uv[4], const Color& color, const ImageData* image, bool coverage) {
  if (runs_.empty() || runs_.back().image != image) runs_.push_back({image, vertices_.size(), 0});
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i : kOrder) vertices_.push_back({corners[i], uv[i], color, coverage ? 1.0f : 0.0f});
  runs_.back().vertexCount += 6;
}

void appendUiQuads(const UiDrawList& list, QuadGeometry& out) {
  for (const UiQuad& q : list.quads) {
    Vec3 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = Vec3(list.offset + q.corners[i] * list.scale, 0);
    out.addQuad(corners, q.uv, q.color, q.texture, q.alphaTexture);
  }
}

Vec3 keptOnScreen(const Vec3& anchor, float width, float height, const CameraView& camera) {
  const Vec4 clip = camera.viewProjection * Vec4(anchor, 1.0f);
  if (clip.w <= 1e-4f) return anchor;  // behind the camera: nothing to keep
  // A label facing the camera spans these halves of the view, in the -1..1 units of the screen.
  const float halfX = width * 0.5f * camera.projection[0][0] / clip.w;
  const float halfY = height * 0.5f * camera.projection[1][1] / clip.w;
  auto inside = [](float v, float half) {
    const float edge = 1.0f - kScreenMargin - half;
    return edge <= 0 ? 0.0f : std::clamp(v, -edge, edge);
  };
  const float x = clip.x / clip.w, y = clip.y / clip.w;
  const float dx = inside(x, halfX) - x, dy = inside(y, halfY) - y;
  if (dx == 0 && dy == 0) return anchor;
  // Slid in the camera's own plane, at the same depth, by what those screen units are in the world.
  return anchor + camera.rotation * Vec3(dx * clip.w / camera.projection[0][0], dy * clip.w / camera.projection[1][1], 0);
}

void appendWorldText(const TextMesh& text, const Font& font, const CameraView& camera, QuadGeometry& out) {
  if (text.text.empty()) return;
  static thread_local std::vector<GlyphQuad> glyphs;
  static thread_local std::string shown;
  glyphs.clear();
  shown.assign(text.prefix).append(text.text);
  const float width = font.layout(shown, kGlyphPixels, glyphs);
  const float lineHeight = font.lineHeight(kGlyphPixels);
  if (lineHeight <= 0) return;
  const Transform& t = text.transform();
  const float unit = text.size / lineHeight;  // world units per layout pixel
  const Vec3 scale = t.lossyScale();
  const Quat facing = text.billboard ? camera.rotation : t.rotation();
  const Vec3 right = facing * Vec3(scale.x * unit, 0, 0);
  const Vec3 up = facing * Vec3(0, scale.y * unit, 0);
  const Vec3 origin = text.billboard && text.keepOnScreen ? keptOnScreen(t.position(), width * scale.x * unit, lineHeight * scale.y * unit, camera)
                                                         : t.position();
  auto place = [&](Vec2 p) { return origin + right * (p.x - width * 0.5f) - up * (p.y - lineHeight * 0.5f); };
  const ImageData& atlas = font.atlas();
  for (const GlyphQuad& g : glyphs) {
    const Vec3 corners[4] = {place(g.p0), place({g.p1.x, g.p0.y}), place(g.p1), place({g.p0.x, g.p1.y})};
    const Vec2 uv[4] = {g.uv0, {g.uv1.x, g.uv0.y}, g.uv1, {g.uv0.x, g.uv1.y}};
    out.addQuad(corners, uv, text.color, &atlas, true);
  }
}

}  // namespace bd
