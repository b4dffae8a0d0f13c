// Builds the UI draw list: every active canvas in order, each element's image and text as quads.
#include <glm/gtc/matrix_transform.hpp>

#include "platform/ui/src/font.h"
#include "platform/core/log.h"
#include "platform/content/resources.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/src/ui_fill.h"
#include "platform/ui/src/ui_input.h"
#include "platform/ui/src/ui_layout.h"

namespace bd {

namespace {

Color multiply(const Color& a, const Color& b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The standard font, or null (said once in the log) when there is none.
const Font* uiFont() {
  static bool reported = false;
  try {
    return &Font::standard();
  } catch (const ContentError& e) {
    if (!reported) logLine(std::string("UI texts are not drawn: ") + e.what());
    reported = true;
    return nullptr;
  }
}

class DrawListBuilder {
 public:
  explicit DrawListBuilder(UiDrawList& out) : out_(out) {}

  // Draws the elements under t, whose space maps to canvas space by toCanvas (held-button feedback
  // included).
  void elementsUnder(const Transform& t, const Mat4& toCanvas, const Color& tint) {
    for (Transform* child : t.children()) {
      GameObject& o = child->gameObject();
      if (!o.activeInHierarchy() || describedComponent<Canvas>(o)) continue;
      Mat4 m = toCanvas * localMatrix(*child);
      Color childTint = tint;
      if (const Button* b = describedComponent<Button>(o); b && b->held() && b->isActiveAndEnabled()) {
        // Shrinks the held button about its pivot and darkens it, children included.
        m = m * glm::scale(Mat4(1.0f), Vec3(b->pressedScale, b->pressedScale, 1.0f));
        childTint = multiply(tint, b->pressedColor);
      }
      transform_ = m;
      if (const Image* image = describedComponent<Image>(o); image && image->enabled()) addImage(*image, elementBox(o), childTint);
      if (const Text* text = describedComponent<Text>(o); text && text->enabled()) addText(*text, elementBox(o), childTint);
      elementsUnder(*child, m, childTint);
    }
  }

 private:
  void addImage(const Image& image, const UiBox& box, const Color& tint) {
    Sprite* sprite = image.sprite.get();
    if (sprite && !sprite->pictureReady()) ++out_.picturesMade;
    const ImageData* picture = sprite ? sprite->picture() : nullptr;
    const bool pictured = picture != nullptr;
    const Color color = multiply(tint, pictured || !sprite ? image.color : multiply(sprite->color, image.color));
    if (color.a <= 0) return;
    fill_.clear();
    imageFillQuads(image.fillMethod, image.fillOrigin, image.fillClockwise, image.fillAmount, fill_);
    for (const UnitQuad& q : fill_) {
      Vec2 corners[4], uv[4];
      for (int i = 0; i < 4; ++i) {
        corners[i] = box.min + q[i] * (box.max - box.min);
        uv[i] = Vec2(q[i].x, 1.0f - q[i].y);  // image rows run top down
      }
      addQuad(corners, uv, color, picture, false);
    }
  }

  void addText(const Text& text, const UiBox& box, const Color& tint) {
    const Color color = multiply(tint, text.color);
    if (text.text.empty() || color.a <= 0 || text.fontSize <= 0) return;
    const Font* font = uiFont();
    if (!font) return;
    const float lineHeight = font->lineHeight(text.fontSize);
    size_t lines = 1;
    for (char c : text.text) lines += c == '\n';
    float lineTop = (box.min.y + box.max.y) * 0.5f + lineHeight * static_cast<float>(lines) * 0.5f;  // lines centred in the box
    std::string_view rest = text.text;
    while (true) {
      const size_t end = rest.find('\n');
      glyphs_.clear();
      const float width = font->layout(rest.substr(0, end), text.fontSize, glyphs_);
      const float left = text.alignment == Text::Alignment::Left    ? box.min.x
                         : text.alignment == Text::Alignment::Right ? box.max.x - width
                                                                    : (box.min.x + box.max.x - width) * 0.5f;
      for (const GlyphQuad& g : glyphs_) {
        const Vec2 corners[4] = {{left + g.p0.x, lineTop - g.p0.y}, {left + g.p1.x, lineTop - g.p0.y},
                                 {left + g.p1.x, lineTop - g.p1.y}, {left + g.p0.x, lineTop - g.p1.y}};
        const Vec2 uv[4] = {g.uv0, {g.uv1.x, g.uv0.y}, g.uv1, {g.uv0.x, g.uv1.y}};
        addQuad(corners, uv, color, &font->atlas(), true);
      }
      if (end == std::string_view::npos) break;
      rest = rest.substr(end + 1);
      lineTop -= lineHeight;
    }
  }

  // Corners in the element's local space, in the order top left, top right, bottom right, bottom left.
  void addQuad(const Vec2 (&corners)[4], const Vec2 (&uv)[4], const Color& color, const ImageData* texture, bool alphaTexture) {
    UiQuad q;
    for (int i = 0; i < 4; ++i) {
      q.corners[i] = CanvasFit::toDrawList(Vec2(transform_ * Vec4(corners[i], 0.0f, 1.0f)));
      q.uv[i] = uv[i];
    }
    // A mirrored element (negative scale) or a reversed fill turns the other way: keep one winding.
    float area = 0;
    for (int i = 0; i < 4; ++i) {
      const Vec2 a = q.corners[i], b = q.corners[(i + 1) % 4];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) {
      std::swap(q.corners[1], q.corners[3]);
      std::swap(q.uv[1], q.uv[3]);
    }
    q.color = color;
    q.texture = texture;
    q.alphaTexture = alphaTexture;
    out_.quads.push_back(q);
  }

  UiDrawList& out_;
  Mat4 transform_{1.0f};  // the current element's local space to canvas space
  // Scratch kept from frame to frame, so that a steady screen allocates nothing.
  static inline thread_local std::vector<UnitQuad> fill_;
  static inline thread_local std::vector<GlyphQuad> glyphs_;
};

}  // namespace

void buildUiDrawList(Scene& scene, Vec2 windowPixels, UiDrawList& out) {
  out.clear();
  const CanvasFit fit = CanvasFit::forWindow(windowPixels);
  out.canvasWidth = Canvas::kReferenceWidth;
  out.canvasHeight = Canvas::kReferenceHeight;
  out.offset = fit.offset;
  out.scale = fit.scale;
  CanvasOrder own;
  UiInput* input = scene.engine().module<UiInput>();
  if (input) input->setWindowSize(windowPixels);
  for (Canvas* canvas : input ? input->canvases(scene) : own.of(scene)) {
    layoutCanvas(*canvas, fit.visible);
    DrawListBuilder(out).elementsUnder(canvas->transform(), Mat4(1.0f), Color{});
  }
}

}  // namespace bd
