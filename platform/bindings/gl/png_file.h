#pragma once
// Writes pixels to a PNG file (screenshots).
#include <string>

#include "platform/ui/ui_draw.h"

namespace bd {

// Throws std::runtime_error naming the file when it cannot be written.
void writePng(const ImageData& image, const std::string& path);

}  // namespace bd
