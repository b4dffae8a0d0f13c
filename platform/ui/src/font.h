#pragma once
// The game's font (DejaVu Sans), baked once into a glyph atlas; lays out text as glyph quads.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/ui_draw.h"

namespace bd {

class DiskCache;

struct GlyphQuad {
  Vec2 p0, p1;    // top left and bottom right, in pixels at the requested size, y down from the line top
  Vec2 uv0, uv1;
};

class Font {
 public:
  // The shared font; throws ContentError when the font file cannot be found.
  static Font& standard();
  // The file standard() uses: $BD_FONT when set, else DejaVu Sans (bold first) from the game's
  // content (Fonts/), else from the usual system font folders; throws ContentError when there is none.
  static std::string standardFile();
  // A font from a TrueType file; throws ContentError naming the file when it cannot be read.
  // Its glyph atlas is taken from cache when that holds this font's, and kept there otherwise.
  static std::unique_ptr<Font> load(const std::string& file, const DiskCache* cache = nullptr);
  // Where standard() keeps its glyph atlas between runs; set before its first use (null: none).
  static void setStandardCache(std::shared_ptr<const DiskCache> cache);
  virtual ~Font() = default;
  virtual const ImageData& atlas() const = 0;  // alpha coverage in the alpha channel
  // Appends the glyphs of one line of UTF-8 text at pixelSize; returns its width.
  virtual float layout(std::string_view text, float pixelSize, std::vector<GlyphQuad>& out) const = 0;
  virtual float lineHeight(float pixelSize) const = 0;
};

}  // namespace bd
