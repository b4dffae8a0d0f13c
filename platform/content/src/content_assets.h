#pragma once
// Materials and sprites from their content descriptions; pictures from image files.
#include <filesystem>
#include <string>

#include "platform/content/src/content_json.h"
#include "platform/core/describe.h"

namespace bd {

// body is the value of the file's "material" / "sprite" key; name becomes the resource's name.
MaterialPtr readMaterial(const JsonValue& body, const std::string& file, const std::string& name);
SpritePtr readSprite(const JsonValue& body, const std::string& file, const std::string& name);
// A PNG file as a sprite (Picture), its pixels as they are.
SpritePtr readPicture(const std::filesystem::path& file, const std::string& name);

}  // namespace bd
