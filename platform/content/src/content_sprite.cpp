// Sprites: shapes described in content, drawn into pixels with anti-aliased edges.
#include <stb_image.h>

#include <algorithm>
#include <cmath>

#include "platform/content/src/content_assets.h"
#include "platform/content/src/content_values.h"
#include "platform/content/resources.h"
#include "platform/content/src/disk_cache.h"
#include "platform/ui/ui.h"

#ifndef BD_DRAWING_CODE_HASH
#error "the build passes the hash of this file, the sprite drawing code"
#endif

namespace bd {

namespace {

// Works per axis from q. Outside the box the result is the length of q's positive part, inside it
// is the larger, least negative component. With halfSize (10, 10), p (13, 14) gives q (3, 4) and
// distance 5, while p (7, 2) gives q (-3, -8) and distance -3.
float boxDistance(Vec2 p, Vec2 halfSize) {
  const Vec2 q = glm::abs(p) - halfSize;
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
}

float triangleDistance(Vec2 p, Vec2 p0, Vec2 p1, Vec2 p2) {
  const Vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  const Vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  // Each pq runs from the nearest point of one edge to p; the clamp keeps that point between the
  // edge's two corners.
  const Vec2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.0f, 1.0f);
  const Vec2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.0f, 1.0f);
  const Vec2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.0f, 1.0f);
  // The sign of the winding, so the side tests below are positive for a point inside whichever way
  // round the corners are given.
  const float s = (e0.x * e2.y - e0.y * e2.x) < 0 ? -1.0f : 1.0f;
  // The minimum is taken per component: d.x ends as the smallest squared distance to an edge, d.y
  // as the worst side test. A negative d.y therefore means p is outside at least one edge.
  const Vec2 d = glm::min(glm::min(Vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                   Vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                          Vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -std::sqrt(d.x) * (d.y < 0 ? -1.0f : 1.0f);
}

Vec2 rotated(Vec2 v, float degrees) {
  const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
  return Vec2(v.x * c - v.y * s, v.x * s + v.y * c);  // clockwise on a y-down canvas
}

// Rounds half away from zero, as lround does, without its call: x - trunc(x) is exact here.
uint8_t toByte(float v) {
  // 0.5 becomes 127.5 and then 128. Clamping first keeps the rounded result within 0 to 255.
  const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  const int whole = static_cast<int>(x);
  return static_cast<uint8_t>(x - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

struct Rgba {
  uint8_t r, g, b, a;
};

// A pixel's colour: inner 1 shows the fill, 0 the outline; outer is how much of the pixel it covers.
Rgba blend(const Color& fill, const Color& outline, float inner, float outer) {
  const float r = outline.r + (fill.r - outline.r) * inner;
  const float g = outline.g + (fill.g - outline.g) * inner;
  const float b = outline.b + (fill.b - outline.b) * inner;
  // Coverage scales alpha alone and the colour channels stay unmultiplied: a half covered pixel of
  // opaque red is full red with alpha 128.
  const float a = (outline.a + (fill.a - outline.a) * inner) * outer;
  return {toByte(r), toByte(g), toByte(b), toByte(a)};
}

// What a sprite's pixels depend on: every described field, the size and this file's drawing code.
uint64_t drawingKey(const Sprite& s) {
  // Each hash is the seed of the next one, so the order of the chain is part of the key. A new
  // field that affects pixels has to join it, or pixels drawn with the field's old value would
  // still match.
  uint64_t h = cacheHash(BD_DRAWING_CODE_HASH, sizeof BD_DRAWING_CODE_HASH - 1);
  h = cacheHashOf(s.shape, cacheHashOf(s.width, cacheHashOf(s.height, h)));
  h = cacheHashOf(s.color, cacheHashOf(s.outlineColor, cacheHashOf(s.outlineWidth, h)));
  return cacheHashOf(s.radius, cacheHashOf(s.thickness, cacheHashOf(s.rotation, h)));
}

std::string cacheName(const Sprite& s) { return "sprite " + s.name; }

// Takes the pixels from cache, finishing the read begun ahead when there is one.
bool loadCached(const DiskCache& cache, DiskCacheReading* begun, Sprite& s) {
  std::vector<uint8_t> pixels;
  const bool read = begun ? begun->finish(pixels) : cache.read(cacheName(s), drawingKey(s), pixels);
  // An entry of the wrong size counts as a miss. The sprite's image is touched only after this
  // test, so on false the caller can still draw it from nothing.
  if (!read || pixels.size() != static_cast<size_t>(s.width) * s.height * 4) return false;
  s.image.width = s.width;
  s.image.height = s.height;
  s.image.rgba = std::move(pixels);
  s.image.version = freshImageVersion();
  return true;
}

}  // namespace

void Sprite::render() {
  if (shape == Shape::Picture) return;
  beginDrawing();
  drawRows(0, height);
}

// Sets up a fully transparent canvas. drawRows depends on this, because it leaves uncovered pixels
// as they are.
void Sprite::beginDrawing() {
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  image.version = freshImageVersion();
}

// Draws rows first up to but not including last onto a canvas made by beginDrawing. No row depends
// on another, so drawing in bands gives the same pixels as drawing all at once.
void Sprite::drawRows(int first, int last) {
  const Vec2 half(width * 0.5f, height * 0.5f);
  const float inscribed = std::min(half.x, half.y);
  // Without a thickness the ring's band is a quarter of the inscribed radius: 8 pixels for a 64 x
  // 64 sprite.
  const float band = thickness > 0 ? thickness : inscribed * 0.25f;
  const Vec2 apex = rotated(Vec2(0, -half.y), rotation), right = rotated(Vec2(half.x, half.y), rotation),
             left = rotated(Vec2(-half.x, half.y), rotation);
  // Signed distance in pixels from the shape's edge, negative inside.
  auto distance = [&](Vec2 p) {
    switch (shape) {
      case Shape::Rect: return boxDistance(p, half);
      case Shape::RoundRect: {
        // Capping the radius at the inscribed one keeps the inner box from turning negative; a
        // larger radius just gives fully rounded ends.
        const float r = std::min(radius, inscribed);
        return boxDistance(p, half - Vec2(r)) - r;
      }
      case Shape::Circle: return glm::length(p) - inscribed;
      // Measured from the middle of the band. With inscribed 32 and band 8 the middle is at 28, so
      // lengths 24 and 32 are both at distance 0 and 28 is at -4.
      case Shape::Ring: return std::abs(glm::length(p) - (inscribed - band * 0.5f)) - band * 0.5f;
      case Shape::Triangle: return triangleDistance(p, apex, right, left);
      case Shape::Picture: break;
    }
    return 1.0f;
  };
  // Most pixels lie wholly inside the fill: their colour is worked out once, and pixels more than a
  // pixel inside the outline's inner edge (a cheap test for boxes and discs) skip the distance.
  const Rgba solid = blend(color, outlineColor, 1.0f, 1.0f);
  // With an outline of 2 the fill is pure from distance -2.5 inwards; the shortcut starts at 3,
  // leaving half a pixel of margin.
  const float depth = std::max(outlineWidth, 0.0f) + 1.0f;
  const float boxInset = depth + (shape == Shape::RoundRect ? std::max(std::min(radius, inscribed), 0.0f) : 0.0f);
  // For a small shape or a wide outline this goes negative, and then no pixel passes the box test
  // and each one takes the exact distance.
  const Vec2 deepBox = half - Vec2(boxInset);
  const float deepRadius = inscribed - depth - 0.5f;
  auto deepInside = [&](Vec2 p) {
    switch (shape) {
      case Shape::Rect:
      case Shape::RoundRect: return std::abs(p.x) <= deepBox.x && std::abs(p.y) <= deepBox.y;
      // The sign is tested first because squaring a negative radius would let pixels near the
      // centre pass.
      case Shape::Circle: return deepRadius > 0 && glm::dot(p, p) <= deepRadius * deepRadius;
      default: return false;
    }
  };
  for (int y = first; y < last; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixel centres relative to the middle of the canvas: at width 4, x runs from -1.5 to 1.5.
      const Vec2 p = Vec2(x + 0.5f, y + 0.5f) - half;
      uint8_t* px = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
      if (deepInside(p)) {
        px[0] = solid.r;
        px[1] = solid.g;
        px[2] = solid.b;
        px[3] = solid.a;
        continue;
      }
      const float d = distance(p);
      // The edge is spread over one pixel: distance -0.5 is fully covered, 0 is half covered and
      // 0.5 is not covered.
      const float outer = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (outer <= 0) continue;
      // Inside the outline band the outline colour shows; deeper in, the fill.
      const float inner = outlineWidth > 0 ? std::clamp(0.5f - (d + outlineWidth), 0.0f, 1.0f) : 1.0f;
      const Rgba c = outer == 1.0f && inner == 1.0f ? solid : blend(color, outlineColor, inner, outer);
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
      px[3] = c.a;
    }
}

// Only marks the work as due; picture or preparePicture does it. Sprites read from image files
// already have their pixels and are never pending. A null cache means drawing without one.
void Sprite::drawOnFirstUse(std::shared_ptr<const DiskCache> cache) {
  drawPending_ = shape != Shape::Picture;
  cache_ = std::move(cache);
  reading_.reset();
  rowsDrawn_ = 0;
}

Sprite::Sprite() = default;
// Defined here, where disk_cache.h is included, because deleting what reading_ owns needs the
// whole DiskCacheReading type.
Sprite::~Sprite() = default;

// Finishes whatever work is pending, then returns the image, or null when there are no pixels.
// Rows already drawn mean the cache was ruled out earlier, so the drawing is completed; otherwise
// the cache is tried before a full render.
const ImageData* Sprite::picture() {
  if (drawPending_) {
    drawPending_ = false;
    bool drawn = true;
    if (rowsDrawn_ > 0)
      drawRows(rowsDrawn_, height);  // begun ahead: the rest now
    else if (cache_ && loadCached(*cache_, reading_.get(), *this))
      drawn = false;
    else
      render();
    // Pixels that came from the cache are not written back to it.
    if (drawn && cache_) cache_->write(cacheName(*this), drawingKey(*this), image.rgba.data(), image.rgba.size());
    reading_.reset();
    rowsDrawn_ = 0;
  }
  return image.width > 0 && !image.rgba.empty() ? &image : nullptr;
}

// Does part of the pending work within roughly byteBudget and returns the cost spent, 0 when
// nothing is due. Call it repeatedly: it first reads the cache entry, then draws bands of rows if
// there is none.
size_t Sprite::preparePicture(size_t byteBudget) {
  if (!drawPending_ || byteBudget == 0) return 0;
  // Opened only before the first row, so a miss is not looked up again on later calls.
  if (cache_ && !reading_ && rowsDrawn_ == 0) reading_ = std::make_unique<DiskCacheReading>(*cache_, cacheName(*this), drawingKey(*this));
  size_t spent = 0;
  if (reading_) {
    spent = reading_->readSome(byteBudget);
    if (reading_->reading()) return spent;
    if (reading_->finished()) {
      // The read is complete, so picture takes its pixels, or renders if they turn out unusable.
      picture();
      return spent;
    }
    reading_.reset();  // not in the cache: drawn
  }
  // A band of rows at a time, a drawn pixel costing about what reading eight of its bytes costs.
  constexpr size_t kDrawnByteCost = 8;
  const size_t rowCost = static_cast<size_t>(width) * 4 * kDrawnByteCost;
  if (rowsDrawn_ == 0) beginDrawing();
  // At width 100 a row costs 3200, so a budget of 10000 draws 3 rows. At least one row is drawn
  // even on a smaller budget, so work always advances. The inner min keeps the unsigned
  // subtraction from wrapping when reading overspent.
  const int rows = std::min(height - rowsDrawn_, static_cast<int>(std::max<size_t>((byteBudget - std::min(spent, byteBudget)) / rowCost, 1)));
  drawRows(rowsDrawn_, rowsDrawn_ + rows);
  rowsDrawn_ += rows;
  // No rows are left for picture to draw here; it stores the pixels in the cache and clears the
  // pending state.
  if (rowsDrawn_ == height) picture();
  return spent + static_cast<size_t>(rows) * rowCost;
}

SpritePtr readSprite(const JsonValue& body, const std::string& file, const std::string& name) {
  if (body.type != JsonValue::Type::Object) failAt(file, body.line, "\"sprite\" must be an object");
  auto sprite = std::make_shared<Sprite>();
  sprite->name = name;
  // The index found here is cast straight to Sprite::Shape, so the names must keep the enum's
  // order. Picture is not listed, so content cannot ask for it.
  static const std::vector<std::string> shapes = {"rect", "roundRect", "circle", "ring", "triangle"};
  for (auto& [key, v] : body.members) {
    try {
      if (key == "shape")
        sprite->shape = static_cast<Sprite::Shape>(readEnum(v, shapes));
      else if (key == "size") {
        if (v.type != JsonValue::Type::Array || v.items.size() != 2) throw ValueError(v.line, "expected [width, height] in pixels");
        sprite->width = readInt(v.items[0]);
        sprite->height = readInt(v.items[1]);
        // The lower bound also keeps the row cost in preparePicture, a divisor, above zero.
        if (sprite->width < 1 || sprite->height < 1 || sprite->width > kMaxSpriteSide || sprite->height > kMaxSpriteSide)
          throw ValueError(v.line, "a sprite is 1 to " + std::to_string(kMaxSpriteSide) + " pixels wide and high");
      } else if (key == "color")
        sprite->color = readColor(v);
      else if (key == "radius")
        sprite->radius = readFloat(v);
      else if (key == "thickness")
        sprite->thickness = readFloat(v);
      else if (key == "rotation")
        sprite->rotation = readFloat(v);
      else if (key == "outline") {
        if (v.type != JsonValue::Type::Object) throw ValueError(v.line, "expected {\"color\": ..., \"width\": ...}");
        for (auto& [okey, ov] : v.members) {
          if (okey == "color")
            sprite->outlineColor = readColor(ov);
          else if (okey == "width")
            sprite->outlineWidth = readFloat(ov);
          else
            throw ValueError(ov.line, "unknown outline key \"" + std::string(okey) + "\" (color, width)");
        }
      } else
        throw ValueError(v.line, "unknown key (shape, size, color, radius, thickness, rotation, outline)");
    } catch (const ValueError& e) {
      // Value errors know their line but not their key or file; both are added here.
      failAt(file, e.line, "sprite key \"" + std::string(key) + "\": " + e.what());
    }
  }
  return sprite;
}

SpritePtr readPicture(const std::filesystem::path& file, const std::string& name) {
  int w = 0, h = 0, channels = 0;
  // Reads just the header, so an oversized picture is refused before memory is spent on decoding
  // it.
  if (!stbi_info(file.string().c_str(), &w, &h, &channels))
    failAt(file.string(), 0, std::string("not a readable PNG image (") + stbi_failure_reason() + ")");
  if (w > kMaxSpriteSide || h > kMaxSpriteSide)
    failAt(file.string(), 0, "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " +
                                 std::to_string(kMaxSpriteSide) + " x " + std::to_string(kMaxSpriteSide));
  // The last argument asks for four channels whatever the file holds, which the size of the copy
  // below relies on.
  stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) failAt(file.string(), 0, std::string("not a readable PNG image (") + stbi_failure_reason() + ")");
  auto sprite = std::make_shared<Sprite>();
  sprite->name = name;
  // This shape makes render and drawOnFirstUse leave the loaded pixels alone.
  sprite->shape = Sprite::Shape::Picture;
  sprite->width = sprite->image.width = w;
  sprite->height = sprite->image.height = h;
  sprite->image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return sprite;
}

}  // namespace bd
