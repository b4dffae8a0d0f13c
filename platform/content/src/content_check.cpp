#include "platform/content/src/content_check.h"

#include <map>
#include <set>
#include <sstream>

#include "platform/animation/animation.h"

namespace bd {

namespace {

std::map<std::string, ContentKindReader>& kindReaders() {
  static std::map<std::string, ContentKindReader> readers = {
      {"animator", [](const std::string& text, const std::string& file) { AnimatorController::parse(text, file); }}};
  return readers;
}

void addErrors(ContentReport& report, const std::string& message) {
  std::istringstream lines(message);
  for (std::string line; std::getline(lines, line);) report.errors.push_back(line);
}

template <class F>
void attempt(ContentReport& report, F&& load) {
  try {
    load();
  } catch (const ContentError& e) {
    addErrors(report, e.what());
  }
}

// Resource paths of the files with the extension under a root, with '/' between parts.
void collect(const std::filesystem::path& root, const std::string& extension, std::set<std::string>& out) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != extension) continue;
    std::string relative = std::filesystem::relative(it->path(), root).generic_string();
    out.insert(relative.substr(0, relative.size() - extension.size()));
  }
}

}  // namespace

void addContentKind(const std::string& kind, ContentKindReader reader) { kindReaders()[kind] = std::move(reader); }

ContentReport checkContent(ContentResources& resources) {
  ContentReport report;
  std::set<std::string> files, pictures;
  for (const std::filesystem::path& root : resources.roots()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
      report.errors.push_back(root.string() + ": content root is not a directory");
      continue;
    }
    collect(root, ".json", files);
    collect(root, ".png", pictures);
  }
  for (const std::string& path : files) {
    ++report.filesChecked;
    attempt(report, [&] {
      const std::string kind = resources.kindOf(path);
      if (kind == "template")
        resources.loadTemplate(path);
      else if (kind == "material")
        resources.loadMaterial(path);
      else if (kind == "sprite")
        resources.loadSprite(path);
      else if (auto reader = kindReaders().find(kind); reader != kindReaders().end())
        reader->second(resources.loadText(path, ".json"), resources.locate(path, ".json").string());
      else if (kind != "scenes" || path != "Scenes")
        throw ContentError(resources.locate(path, ".json").string() + ":1: unknown kind of content \"" + kind +
                           "\" (template, material, sprite, or a facility's own; \"scenes\" only in Scenes.json)");
    });
  }
  for (const std::string& path : pictures) {
    if (files.count(path)) continue;  // the description wins over a picture of the same path
    ++report.filesChecked;
    attempt(report, [&] { resources.loadSprite(path); });
  }
  attempt(report, [&] {
    const size_t count = resources.sceneTable().size();
    for (size_t i = 0; i < count; ++i)
      attempt(report, [&] {
        try {
          resources.loadScene(static_cast<int>(i));
        } catch (const ContentError& e) {
          throw ContentError("scene " + std::to_string(i) + " \"" + resources.sceneTable()[i] + "\": " + e.what());
        }
      });
  });
  return report;
}

}  // namespace bd
