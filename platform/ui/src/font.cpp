#include "platform/ui/src/font.h"

#include <cstdlib>
#include <filesystem>

#include "platform/content/resources.h"
#include "platform/content/src/content_dirs.h"

namespace bd {

namespace {

// Folders where systems keep DejaVu Sans, most common first.
const char* const kFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
    "/usr/share/fonts/dejavu-sans-fonts", "/usr/local/share/fonts", "/usr/share/fonts/truetype",
    "/Library/Fonts", "/System/Library/Fonts/Supplemental"};
// Bold reads better on the small, busy game screens; the regular face will do.
const char* const kFontFiles[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"};

std::shared_ptr<const DiskCache>& standardCache() {
  static std::shared_ptr<const DiskCache> cache;
  return cache;
}

bool isFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::string Font::standardFile() {
  if (const char* chosen = std::getenv("BD_FONT"); chosen && *chosen) {
    if (!isFile(chosen)) throw ContentError(std::string("BD_FONT names \"") + chosen + "\", which is not a font file");
    return chosen;
  }
  // The game ships its font (a phone or a browser has no DejaVu); system folders are the fallback.
  for (const char* file : kFontFiles)
    if (const auto p = baseContentDir() / "Fonts" / file; isFile(p)) return p.string();
  for (const char* file : kFontFiles)
    for (const char* folder : kFontFolders)
      if (const auto p = std::filesystem::path(folder) / file; isFile(p)) return p.string();
  std::string folders;
  for (const char* folder : kFontFolders) folders += std::string(folders.empty() ? "" : ", ") + folder;
  throw ContentError("no font: DejaVuSans-Bold.ttf or DejaVuSans.ttf is in none of " + (baseContentDir() / "Fonts").string() + ", " + folders +
                     "; install the DejaVu fonts (fonts-dejavu-core) or set BD_FONT to a .ttf file");
}

void Font::setStandardCache(std::shared_ptr<const DiskCache> cache) { standardCache() = std::move(cache); }

Font& Font::standard() {
  static std::unique_ptr<Font> font;
  static std::string failure;  // looked for once: a missing font stays missing
  if (font) return *font;
  if (!failure.empty()) throw ContentError(failure);
  try {
    font = load(standardFile(), standardCache().get());
  } catch (const ContentError& e) {
    failure = e.what();
    throw;
  }
  return *font;
}

}  // namespace bd
