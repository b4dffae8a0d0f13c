// content-check [--content DIR]... [--clips DIR]: loads every content file of the extra roots and
// of the base content, and reports every error on standard error. Exit 0 only when all is sound.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "platform/content/src/content_check.h"

int main(int argc, char** argv) {
  CLI::App app{"Checks the game's content files: templates, materials, sprites, scenes, references and bindings"};
  std::vector<std::string> extraRoots;
  std::string clips = bd::baseClipsDir().string();
  app.add_option("--content", extraRoots, "An extra content root, searched before the base content (repeatable)");
  app.add_option("--clips", clips, "The directory of the synthesised clips");
  CLI11_PARSE(app, argc, argv);

  std::vector<std::filesystem::path> extra(extraRoots.begin(), extraRoots.end());
  bd::ContentResources resources(bd::ContentResources::baseRoots(extra), clips);
  const bd::ContentReport report = bd::checkContent(resources);
  for (const std::string& error : report.errors) std::fprintf(stderr, "%s\n", error.c_str());
  if (!report.sound()) {
    std::fprintf(stderr, "content-check: %zu errors in %d files\n", report.errors.size(), report.filesChecked);
    return 1;
  }
  std::printf("content-check: %d files, all sound\n", report.filesChecked);
  return 0;
}
