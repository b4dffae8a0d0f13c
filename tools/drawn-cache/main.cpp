// drawn-cache FOLDER: draws every sprite of the game's content and bakes its font into cache
// entries in FOLDER, at build time, so that a first launch finds them made.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "platform/content/src/content_loader.h"
#include "platform/content/src/disk_cache.h"
#include "platform/ui/src/font.h"
#include "platform/ui/ui.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drawn-cache FOLDER\n");
    return 2;
  }
  try {
    auto cache = std::make_shared<bd::DiskCache>(argv[1]);
    bd::ContentResources content(bd::ContentResources::baseRoots(), bd::baseClipsDir());
    content.setDrawingCache(cache);
    const std::filesystem::path root = bd::baseContentDir();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Sprites")) {
      if (entry.path().extension() != ".json") continue;
      const std::string path = std::filesystem::relative(entry.path(), root).replace_extension().generic_string();
      content.loadSprite(path)->picture();
    }
    bd::Font::load(bd::Font::standardFile(), cache.get());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drawn-cache: %s\n", e.what());
    return 1;
  }
  return 0;
}
