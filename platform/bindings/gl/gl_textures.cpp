/*
 * Keeps one GL texture per image, keyed by the image's address, and fills it either whole when it
 * is drawn or some rows at a time beforehand. prepare() and get() share the entries: rowsUploaded
 * records how far the first came, and the second carries on from there. Both mark the entry used,
 * and endFrame() frees the unmarked entries and clears the marks, so it belongs after a frame's
 * last get() and prepare().
 */
#include "platform/bindings/gl/gl_textures.h"

#include <algorithm>
#include <vector>

namespace bd {

namespace {

// Null pixels allocate storage without filling it; prepare() relies on this. The new texture stays
// bound.
GLuint makeTexture(int width, int height, const uint8_t* rgba) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // GL's default minifying filter expects mipmaps; with none uploaded, the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// The size check keeps GL from reading past the pixels: a 2 by 2 image needs 16 bytes.
bool uploadable(const ImageData* image) {
  return image && image->width > 0 && image->height > 0 &&
         image->rgba.size() >= static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4;
}

}  // namespace

TextureCache::TextureCache() {
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = makeTexture(1, 1, white);
}

TextureCache::~TextureCache() {
  for (auto& [image, e] : entries_) glDeleteTextures(1, &e.texture);
  glDeleteTextures(1, &white_);
}

GLuint TextureCache::get(const ImageData* image) {
  if (!uploadable(image)) return white_;
  Entry& e = entries_[image];
  e.used = true;
  if (holds(e, *image) && e.rowsUploaded == image->height) return e.texture;
  uploadedForDrawing_ = true;
  if (holds(e, *image)) {
    uploadRows(e, *image, image->height);  // prepared in part: the rest now
    return e.texture;
  }
  // A new version of the same size reuses the storage and replaces every row.
  if (e.texture && e.width == image->width && e.height == image->height) {
    glBindTexture(GL_TEXTURE_2D, e.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE, image->rgba.data());
  } else {
    if (e.texture) glDeleteTextures(1, &e.texture);
    e.texture = makeTexture(image->width, image->height, image->rgba.data());
  }
  e.version = image->version;
  e.width = image->width;
  e.height = image->height;
  e.rowsUploaded = image->height;
  return e.texture;
}

void TextureCache::prepare(const std::vector<const ImageData*>& images, size_t byteBudget) {
  for (const ImageData* image : images) {
    if (!uploadable(image)) continue;
    const auto found = entries_.find(image);
    // Once the budget is spent, new images wait, but the loop goes on so that existing entries are
    // still marked used.
    if (found == entries_.end() && byteBudget == 0) continue;
    Entry& e = found != entries_.end() ? found->second : entries_[image];
    e.used = true;
    if (byteBudget == 0) continue;
    if (!holds(e, *image)) {
      if (!e.texture || e.width != image->width || e.height != image->height) {
        if (e.texture) glDeleteTextures(1, &e.texture);
        e.texture = makeTexture(image->width, image->height, nullptr);
      }
      e.version = image->version;
      e.width = image->width;
      e.height = image->height;
      e.rowsUploaded = 0;
    }
    const size_t rowBytes = static_cast<size_t>(image->width) * 4;
    // At least one row goes up, however wide. With 262144 bytes and a width of 512, a row takes
    // 2048 bytes, so 128 rows fit; 300 rows take three calls: 128, 128 and 44.
    const int rows = std::min(image->height - e.rowsUploaded, static_cast<int>(std::max<size_t>(byteBudget / rowBytes, 1)));
    if (rows <= 0) continue;
    uploadRows(e, *image, e.rowsUploaded + rows);
    // That one row may exceed the budget, so the subtraction is capped to keep the unsigned value
    // from wrapping.
    byteBudget -= std::min(byteBudget, static_cast<size_t>(rows) * rowBytes);
  }
}

// Uploads from rowsUploaded up to, but not including, last.
void TextureCache::uploadRows(Entry& e, const ImageData& image, int last) {
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, e.rowsUploaded, image.width, last - e.rowsUploaded, GL_RGBA, GL_UNSIGNED_BYTE,
                  image.rgba.data() + static_cast<size_t>(e.rowsUploaded) * rowBytes);
  e.rowsUploaded = last;
}

void TextureCache::endFrame() {
  uploadedForDrawing_ = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.used) {
      glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace bd
