#pragma once
// Where the game's own content and its synthesised clips are: the folders the build set up, or
// wherever the program put them (the web build packs them into its in-memory file system).
#include <filesystem>

namespace bd {

std::filesystem::path baseContentDir();
std::filesystem::path baseClipsDir();
// The sprites and glyph atlas the build drew, as cache entries (see DiskCache).
std::filesystem::path baseDrawnDir();
// From now on the base content and clips are looked for in these folders.
void relocateBaseDirs(std::filesystem::path content, std::filesystem::path clips);

}  // namespace bd
