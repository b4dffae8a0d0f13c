/*
 * Keeps the content and clips folders as process-wide paths that start from build macros and can
 * be replaced at run time.
 */
#include "platform/content/src/content_dirs.h"

namespace bd {

namespace {
std::filesystem::path& contentDir() {
  static std::filesystem::path dir = BD_CONTENT_DIR;
  return dir;
}
std::filesystem::path& clipsDir() {
  static std::filesystem::path dir = BD_CLIPS_DIR;
  return dir;
}
}  // namespace

std::filesystem::path baseContentDir() { return contentDir(); }
std::filesystem::path baseClipsDir() { return clipsDir(); }
std::filesystem::path baseDrawnDir() { return BD_DRAWN_DIR; }

// Paths already handed out are copies and keep the old folders; baseDrawnDir is not affected.
void relocateBaseDirs(std::filesystem::path content, std::filesystem::path clips) {
  contentDir() = std::move(content);
  clipsDir() = std::move(clips);
}

}  // namespace bd
