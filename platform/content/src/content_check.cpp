/*
 * Walks the content roots to gather resource paths, then loads each path through ContentResources
 * and keeps the failures as lines of a report. Files come first, then pictures without a
 * description, then the scenes by index. Each load runs in its own attempt, so one failure does
 * not hide the next. Kinds that are not built in go to readers held in one shared table, which
 * must be filled before the check runs.
 */
#include "platform/content/src/content_check.h"

#include <map>
#include <set>
#include <sstream>

#include "platform/animation/animation.h"

namespace bd {

namespace {

// The table is built on first use, so a kind can be added even during static initialisation of
// another source file.
std::map<std::string, ContentKindReader>& kindReaders() {
  static std::map<std::string, ContentKindReader> readers = {
      {"animator", [](const std::string& text, const std::string& file) { AnimatorController::parse(text, file); }}};
  return readers;
}

// A message may hold several lines: "a\nb" becomes two entries, which keeps the report at one
// error per line.
void addErrors(ContentReport& report, const std::string& message) {
  std::istringstream lines(message);
  for (std::string line; std::getline(lines, line);) report.errors.push_back(line);
}

// Only ContentError becomes a report entry; other exceptions pass through and end the check.
template <class F>
void attempt(ContentReport& report, F&& load) {
  try {
    load();
  } catch (const ContentError& e) {
    addErrors(report, e.what());
  }
}

// Resource paths of the .json and .png files under a root, with '/' between parts. An entry that
// cannot be looked at and a folder that cannot be read are reported, and the walk goes on; linked
// folders are not walked (a link may lead back up), files are reached through them when named.
void collect(const std::filesystem::path& root, const std::filesystem::path& folder, std::set<std::string>& files,
             std::set<std::string>& pictures, ContentReport& report) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    report.errors.push_back(folder.string() + ": the folder cannot be read (" + ec.message() + ")");
    return;
  }
  // A failed increment sets ec and makes the iterator the end one, so the loop stops and the test
  // after it reports the failure.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path entry = it->path();
    std::error_code statError;
    // The entry's own status tells a link from a real folder; the followed status tells what a
    // link leads to.
    const fs::file_status own = fs::symlink_status(entry, statError);
    const fs::file_status target = statError ? own : fs::status(entry, statError);
    if (statError) {
      report.errors.push_back(entry.string() + ": cannot be looked at (" + statError.message() + ")");
      continue;
    }
    if (fs::is_directory(target)) {
      if (!fs::is_symlink(own)) collect(root, entry, files, pictures, report);
      continue;
    }
    const std::string extension = entry.extension().string();
    if (!fs::is_regular_file(target) || (extension != ".json" && extension != ".png")) continue;
    // With root "content", "content/Levels/Cave.json" becomes "Levels/Cave": the 16 characters of
    // the relative path less the 5 of ".json".
    const std::string relative = fs::relative(entry, root).generic_string();
    (extension == ".json" ? files : pictures).insert(relative.substr(0, relative.size() - extension.size()));
  }
  if (ec) report.errors.push_back(folder.string() + ": the folder cannot be read to its end (" + ec.message() + ")");
}

}  // namespace

// Adding a kind again replaces its reader.
void addContentKind(const std::string& kind, ContentKindReader reader) { kindReaders()[kind] = std::move(reader); }

ContentReport checkContent(ContentResources& resources) {
  ContentReport report;
  // The sets are shared by all roots, so a path found under two roots is checked and counted once.
  std::set<std::string> files, pictures;
  for (const std::filesystem::path& root : resources.roots()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
      report.errors.push_back(root.string() + ": content root is not a directory");
      continue;
    }
    collect(root, root, files, pictures, report);
  }
  for (const std::string& path : files) {
    ++report.filesChecked;
    attempt(report, [&] {
      // Built-in kinds are tested before the table, so a reader added under "template" is not
      // called.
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
  // The outer attempt catches a scene table that fails to load; the inner one lets the remaining
  // scenes run after a bad one.
  attempt(report, [&] {
    const size_t count = resources.sceneTable().size();
    for (size_t i = 0; i < count; ++i)
      attempt(report, [&] {
        try {
          resources.loadScene(static_cast<int>(i));
        } catch (const ContentError& e) {
          // Scenes are known by index, so the index and name go in front of the message.
          throw ContentError("scene " + std::to_string(i) + " \"" + resources.sceneTable()[i] + "\": " + e.what());
        }
      });
  });
  return report;
}

}  // namespace bd
