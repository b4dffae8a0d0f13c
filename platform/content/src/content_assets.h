#pragma once
// Materials and sprites from their content descriptions; pictures from image files.
#include <filesystem>
#include <string>

#include "platform/content/src/content_json.h"
#include "platform/core/describe.h"

namespace bd {

// The widest and highest a sprite or picture may be, in pixels (a 4096 x 4096 picture takes 64 MB).
inline constexpr int kMaxSpriteSide = 4096;

// body is the value of the file's "material" / "sprite" key; name becomes the resource's name.
MaterialPtr readMaterial(const JsonValue& body, const std::string& file, const std::string& name);
// A described sprite is not drawn yet: its pixels are drawn on first use (Sprite::picture).
SpritePtr readSprite(const JsonValue& body, const std::string& file, const std::string& name);
// A PNG file as a sprite (Picture), its pixels as they are. Its size is read from the header
// first: a picture past kMaxSpriteSide either way is refused before anything is decoded.
SpritePtr readPicture(const std::filesystem::path& file, const std::string& name);

}  // namespace bd
