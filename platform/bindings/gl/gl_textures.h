#pragma once
// GL textures of the images the UI and the font hand over, uploaded once and again only when an
// image's version changes; textures of images no longer drawn are let go.
#include <cstdint>
#include <unordered_map>

#include "platform/bindings/gl/gl_api.h"

#include "platform/ui/ui_draw.h"

namespace bd {

class TextureCache {
 public:
  TextureCache();
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of an image (a white pixel for null or empty images).
  GLuint get(const ImageData* image);
  // Frees the textures not asked for since the previous call.
  void endFrame();

 private:
  struct Entry {
    GLuint texture = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
    bool used = false;
  };
  std::unordered_map<const ImageData*, Entry> entries_;
  GLuint white_ = 0;
};

}  // namespace bd
