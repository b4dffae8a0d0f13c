#pragma once
// GL textures of the images the UI and the font hand over, uploaded once and again only when an
// image's version changes; textures of images no longer drawn are let go.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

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
  // Keeps the textures of images that may show soon, as if they were drawn this frame, and uploads
  // about byteBudget bytes of those not uploaded yet, in whole rows, so that a large image goes up
  // over several frames; get() uploads the rest of one at once.
  void prepare(const std::vector<const ImageData*>& images, size_t byteBudget);
  // Whether an image drawn since the last endFrame had to be uploaded.
  bool uploadedForDrawing() const { return uploadedForDrawing_; }
  // Frees the textures not asked for since the previous call.
  void endFrame();

 private:
  struct Entry {
    GLuint texture = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
    int rowsUploaded = 0;  // rows from the top that hold the image's pixels
    bool used = false;
  };
  // Whether the entry's texture is this image's, its rows uploaded or to come.
  static bool holds(const Entry& e, const ImageData& image) {
    return e.texture && e.version == image.version && e.width == image.width && e.height == image.height;
  }
  static void uploadRows(Entry& e, const ImageData& image, int last);
  std::unordered_map<const ImageData*, Entry> entries_;
  GLuint white_ = 0;
  bool uploadedForDrawing_ = false;
};

}  // namespace bd
