#include "platform/bindings/gl/overlay_geometry.h"

#include "platform/bindings/gl/render_list.h"
#include "platform/ui/src/font.h"
#include "platform/render/rendering.h"

namespace bd {

namespace {
constexpr float kGlyphPixels = 64;  // the size labels are laid out at before scaling to the world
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

void appendWorldText(const TextMesh& text, const Font& font, const CameraView& camera, QuadGeometry& out) {
  if (text.text.empty()) return;
  static thread_local std::vector<GlyphQuad> glyphs;
  glyphs.clear();
  const float width = font.layout(text.text, kGlyphPixels, glyphs);
  const float lineHeight = font.lineHeight(kGlyphPixels);
  if (lineHeight <= 0) return;
  const Transform& t = text.transform();
  const float unit = text.size / lineHeight;  // world units per layout pixel
  const Vec3 scale = t.lossyScale();
  const Quat facing = text.billboard ? camera.rotation : t.rotation();
  const Vec3 right = facing * Vec3(scale.x * unit, 0, 0);
  const Vec3 up = facing * Vec3(0, scale.y * unit, 0);
  const Vec3 origin = t.position();
  auto place = [&](Vec2 p) { return origin + right * (p.x - width * 0.5f) - up * (p.y - lineHeight * 0.5f); };
  const ImageData& atlas = font.atlas();
  for (const GlyphQuad& g : glyphs) {
    const Vec3 corners[4] = {place(g.p0), place({g.p1.x, g.p0.y}), place(g.p1), place({g.p0.x, g.p1.y})};
    const Vec2 uv[4] = {g.uv0, {g.uv1.x, g.uv0.y}, g.uv1, {g.uv0.x, g.uv1.y}};
    out.addQuad(corners, uv, text.color, &atlas, true);
  }
}

}  // namespace bd
