// A TrueType font baked into one glyph atlas with stb_truetype.
// The system's stb builds its glyph packer over stb_rect_pack: its rectangle type comes first.
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <cstring>
#include <fstream>
#include <algorithm>

#include "platform/ui/src/font.h"
#include "platform/content/resources.h"
#include "platform/content/src/disk_cache.h"

#ifndef BD_DRAWING_CODE_HASH
#error "the build passes the hash of this file, the glyph baking code"
#endif

namespace bd {

namespace {

// Glyphs are baked at two heights and scaled from the nearer one: small labels stay sharp
// without shimmering, big titles stay crisp.
constexpr float kBakePixels[] = {44.0f, 100.0f};
constexpr int kBakeCount = 2;
constexpr float kSmallUpTo = 64.0f;  // text up to this size uses the small bake
constexpr int kAtlasWidth = 1024;
constexpr int kMaxAtlasHeight = 4096;

struct CodepointRange {
  int first;
  int count;
};
// Latin text, with the dashes, quotes, bullet, ellipsis, euro, arrows, star and heart of the game's texts.
const CodepointRange kRanges[] = {{32, 95},    {160, 96},    {0x2013, 2}, {0x2018, 6}, {0x2022, 1},
                                  {0x2026, 1}, {0x20AC, 1},  {0x2190, 4}, {0x2605, 1}, {0x2665, 1}};
constexpr int kFallback = '?';

// Next code point of UTF-8 text; a malformed sequence (its lead byte and the continuation bytes
// that follow it) reads as one U+FFFD.
int nextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  const int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0) {
    ++i;
    return 0xFFFD;
  }
  int cp = length == 1 ? b : b & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
      i += k;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return cp;
}

class TrueTypeFont : public Font {
 public:
  TrueTypeFont(std::vector<unsigned char> data, const std::string& file, const DiskCache* cache) : data_(std::move(data)) {
    const int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info_, data_.data(), offset)) throw ContentError("\"" + file + "\" is not a TrueType font");
    stbtt_GetFontVMetrics(&info_, &ascent_, &descent_, &lineGap_);
    if (ascent_ - descent_ <= 0) throw ContentError("\"" + file + "\" has no usable line height");
    // The atlas depends on the font's bytes, the bake settings and this code, all in the key.
    if (!cache) {
      bake(file);
      return;
    }
    const uint64_t key = cacheHash(data_.data(), data_.size(), cacheHash(BD_DRAWING_CODE_HASH, sizeof BD_DRAWING_CODE_HASH - 1));
    if (readBaked(*cache, key)) return;
    bake(file);
    writeBaked(*cache, key);
  }

  const ImageData& atlas() const override { return atlas_; }

  float layout(std::string_view text, float pixelSize, std::vector<GlyphQuad>& out) const override {
    const int bake = pixelSize <= kSmallUpTo ? 0 : 1;
    const float bakeScale = stbtt_ScaleForPixelHeight(&info_, kBakePixels[bake]);
    const float f = pixelSize / kBakePixels[bake];
    const float ascent = ascent_ * bakeScale;
    const stbtt_packedchar* chars = chars_.data() + bake * glyphCount();
    float x = 0;  // bake pixels
    int previous = 0;
    for (size_t i = 0; i < text.size();) {
      int cp = nextCodepoint(text, i);
      int index = glyphIndex(cp);
      if (index < 0) {
        cp = kFallback;
        index = glyphIndex(cp);
      }
      if (previous) x += stbtt_GetCodepointKernAdvance(&info_, previous, cp) * bakeScale;
      previous = cp;
      stbtt_aligned_quad q;
      float y = 0;
      stbtt_GetPackedQuad(chars, atlas_.width, atlas_.height, index, &x, &y, &q, 0);
      if (q.x1 > q.x0 && q.y1 > q.y0)
        out.push_back(GlyphQuad{Vec2(q.x0 * f, (ascent + q.y0) * f), Vec2(q.x1 * f, (ascent + q.y1) * f), Vec2(q.s0, q.t0), Vec2(q.s1, q.t1)});
    }
    return x * f;
  }

  float lineHeight(float pixelSize) const override {
    return static_cast<float>(ascent_ - descent_ + lineGap_) * pixelSize / static_cast<float>(ascent_ - descent_);
  }

 private:
  static int glyphCount() {
    int total = 0;
    for (const CodepointRange& r : kRanges) total += r.count;
    return total;
  }
  // Index among one bake's glyphs of a code point; -1 when it is not baked.
  int glyphIndex(int cp) const {
    int start = 0;
    for (const CodepointRange& r : kRanges) {
      if (cp >= r.first && cp < r.first + r.count) return start + cp - r.first;
      start += r.count;
    }
    return -1;
  }

  void bake(const std::string& file) {
    for (int height = 512; height <= kMaxAtlasHeight; height *= 2) {
      std::vector<unsigned char> coverage(static_cast<size_t>(kAtlasWidth) * height);
      chars_.assign(static_cast<size_t>(glyphCount()) * kBakeCount, stbtt_packedchar{});
      std::vector<stbtt_pack_range> ranges;
      int start = 0;
      for (float size : kBakePixels)
        for (const CodepointRange& r : kRanges) {
          stbtt_pack_range pr{};
          pr.font_size = size;
          pr.first_unicode_codepoint_in_range = r.first;
          pr.num_chars = r.count;
          pr.chardata_for_range = chars_.data() + start;
          ranges.push_back(pr);
          start += r.count;
        }
      stbtt_pack_context pack;
      if (!stbtt_PackBegin(&pack, coverage.data(), kAtlasWidth, height, 0, 2, nullptr)) break;
      // The glyph boxes are placed first and drawn only once they all fit: a height too small
      // costs no drawing.
      std::vector<stbrp_rect> rects(static_cast<size_t>(glyphCount()) * kBakeCount);
      const int count = stbtt_PackFontRangesGatherRects(&pack, &info_, ranges.data(), static_cast<int>(ranges.size()), rects.data());
      stbtt_PackFontRangesPackRects(&pack, rects.data(), count);
      const bool fits = std::all_of(rects.begin(), rects.begin() + count, [](const stbrp_rect& r) { return r.was_packed != 0; });
      const bool packed = fits && stbtt_PackFontRangesRenderIntoRects(&pack, &info_, ranges.data(), static_cast<int>(ranges.size()), rects.data()) != 0;
      stbtt_PackEnd(&pack);
      if (!packed) continue;
      setAtlas(coverage.data(), height);
      return;
    }
    throw ContentError("the glyphs of \"" + file + "\" do not fit a " + std::to_string(kAtlasWidth) + " x " +
                       std::to_string(kMaxAtlasHeight) + " atlas");
  }

  void setAtlas(const unsigned char* coverage, int height) {
    const size_t pixels = static_cast<size_t>(kAtlasWidth) * height;
    atlas_.width = kAtlasWidth;
    atlas_.height = height;
    atlas_.rgba.assign(pixels * 4, 255);
    for (size_t i = 0; i < pixels; ++i) atlas_.rgba[i * 4 + 3] = coverage[i];
    atlas_.version = freshImageVersion();
  }

  // A baked atlas as kept: its height, the glyph records, then one coverage byte a pixel.
  static constexpr const char* kCacheName = "font atlas";
  size_t charBytes() const { return static_cast<size_t>(glyphCount()) * kBakeCount * sizeof(stbtt_packedchar); }

  bool readBaked(const DiskCache& cache, uint64_t key) {
    std::vector<uint8_t> bytes;
    if (!cache.read(kCacheName, key, bytes) || bytes.size() < sizeof(int32_t) + charBytes()) return false;
    int32_t height = 0;
    std::memcpy(&height, bytes.data(), sizeof height);
    if (height < 1 || height > kMaxAtlasHeight || bytes.size() != sizeof height + charBytes() + static_cast<size_t>(kAtlasWidth) * height)
      return false;
    chars_.resize(static_cast<size_t>(glyphCount()) * kBakeCount);
    std::memcpy(chars_.data(), bytes.data() + sizeof height, charBytes());
    setAtlas(bytes.data() + sizeof height + charBytes(), height);
    return true;
  }

  void writeBaked(const DiskCache& cache, uint64_t key) const {
    const int32_t height = atlas_.height;
    const size_t pixels = static_cast<size_t>(atlas_.width) * height;
    std::vector<uint8_t> bytes(sizeof height + charBytes() + pixels);
    std::memcpy(bytes.data(), &height, sizeof height);
    std::memcpy(bytes.data() + sizeof height, chars_.data(), charBytes());
    for (size_t i = 0; i < pixels; ++i) bytes[sizeof height + charBytes() + i] = atlas_.rgba[i * 4 + 3];
    cache.write(kCacheName, key, bytes.data(), bytes.size());
  }

  std::vector<unsigned char> data_;  // stb_truetype reads the file's bytes in place
  stbtt_fontinfo info_{};
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::vector<stbtt_packedchar> chars_;  // each bake's glyphs in turn
  ImageData atlas_;
};

}  // namespace

std::unique_ptr<Font> Font::load(const std::string& file, const DiskCache* cache) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw ContentError("cannot open font file \"" + file + "\"");
  // Read in one go: a byte at a time costs milliseconds at start-up.
  std::vector<unsigned char> data(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    throw ContentError("cannot read font file \"" + file + "\"");
  if (data.size() < 12) throw ContentError("\"" + file + "\" is not a TrueType font (" + std::to_string(data.size()) + " bytes)");
  return std::make_unique<TrueTypeFont>(std::move(data), file, cache);
}

}  // namespace bd
