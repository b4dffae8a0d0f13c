#include "platform/bindings/gl/png_file.h"

#include <stdexcept>
#include <vector>

#include <stb/stb_image_write.h>

namespace bd {

void writePng(const ImageData& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    throw std::runtime_error("screenshot '" + path + "': no pixels to write");
  // The window shows every pixel opaque whatever alpha blending left in the framebuffer: so does the
  // picture.
  std::vector<unsigned char> opaque = image.rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, opaque.data(), image.width * 4))
    throw std::runtime_error("screenshot '" + path + "' cannot be written (is the folder there and writable?)");
}

}  // namespace bd
