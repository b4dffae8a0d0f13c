#pragma once
// Content from files: templates, materials, sprites, clips, scenes and texts by resource path,
// searched in a list of content roots (extra roots first, so tests and designers can shadow any
// file of the base content). Everything is cached after its first load.
//
//   ContentResources content(ContentResources::baseRoots({"my-content"}), baseClipsDir());
//   engine.setResources(&content);
//   engine.setSceneLoader(contentSceneLoader());
//   TemplatePtr level = content.loadTemplate("Levels/Level 7");   // content/Levels/Level 7.json
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/src/content_dirs.h"
#include "platform/content/src/content_template.h"
#include "platform/content/src/disk_cache.h"
#include "platform/engine.h"

namespace bd {

// Refuses a resource path that is empty, absolute, or would leave its root (".." or "." parts,
// backslashes, empty parts); throws ContentError naming the path.
void checkResourcePath(const std::string& path);

class ContentResources : public TemplateSource {
 public:
  // roots are searched first to last; clip "Clips/Name" is also looked for as clipsDir/Name.wav.
  ContentResources(std::vector<std::filesystem::path> roots, std::filesystem::path clipsDir);
  ~ContentResources() override;
  // extraRoots followed by the base content directory.
  static std::vector<std::filesystem::path> baseRoots(const std::vector<std::filesystem::path>& extraRoots = {});

  TemplatePtr loadTemplate(const std::string& path) override;
  MaterialPtr loadMaterial(const std::string& path) override;
  AudioClipPtr loadClip(const std::string& path) override;
  SpritePtr loadSprite(const std::string& path) override;
  TemplatePtr loadScene(int buildIndex) override;
  std::string loadText(const std::string& path, const std::string& extension) override;
  void readAhead(const std::string& path) override;
  void stopReadingAhead() override;
  bool stepAhead() override;
  void finishReadingAhead() override;
  TemplatePtr templateIfRead(const std::string& path) override;
  // The template being read ahead (empty when none).
  std::string readingAhead() const;
  std::shared_ptr<const PreparedNode> nestedTemplate(std::string_view path) override;

  // The scene table (content/Scenes.json): template paths by build index.
  const std::vector<std::string>& sceneTable();
  const std::vector<std::filesystem::path>& roots() const { return roots_; }
  // Where sprites loaded from now on keep their drawn pixels between runs (null: drawn each run).
  void setDrawingCache(std::shared_ptr<const DiskCache> cache) { drawingCache_ = std::move(cache); }
  // The first file of the roots for path + extension; ContentError when none has it.
  std::filesystem::path locate(const std::string& path, const std::string& extension) const;
  // The kind of a content file: the top-level key of content/<path>.json ("template", "material",
  // "sprite", "scenes").
  std::string kindOf(const std::string& path) const;

 private:
  struct Body;
  struct Ahead;
  struct PieceEnd;
  Body parseContentFile(const std::string& path) const;
  Body readContentFile(const std::string& path, const std::string& kind) const;
  // read: the template's file when it was read already.
  std::shared_ptr<const PreparedNode> prepare(const std::string& path, const Body* read = nullptr);
  void forgetUnfinished();
  // A load from outside while a read ahead is part way through its preparation first forgets
  // what that preparation made so far: a load never sees a half-read template.
  void settleForLoad(std::string_view path);
  // Ends the read ahead, forgetting what it prepared of an unfinished template.
  void dropAhead();
  // Adds the templates the file names (nested, or in a field) that are neither prepared nor read
  // ahead yet, and the materials, sprites and clips its components name that are not loaded yet.
  void addNamedToRead(const Body& b, Ahead& ahead) const;
  TemplatePtr readTemplateOnce(const std::string& path);
  void checkSpawns(const std::string& path, std::vector<std::string>& chain);
  const std::filesystem::path& insideRoot(const std::filesystem::path& root, const std::filesystem::path& file) const;

  std::vector<std::filesystem::path> roots_;
  std::filesystem::path clipsDir_;
  mutable std::map<std::filesystem::path, std::filesystem::path> realRoots_;  // each root's own real place, once found
  std::map<std::string, std::shared_ptr<Template>> templates_;
  std::map<std::string, std::shared_ptr<const PreparedNode>, std::less<>> prepared_;  // found by a view, without a copy
  std::map<std::string, MaterialPtr, std::less<>> materials_;
  std::map<std::string, SpritePtr, std::less<>> sprites_;
  std::shared_ptr<const DiskCache> drawingCache_;
  std::map<std::string, AudioClipPtr, std::less<>> clips_;
  std::map<std::string, std::string> texts_;  // by path and extension
  std::vector<std::string> scenes_;
  bool scenesRead_ = false;
  std::vector<std::string> loading_;       // templates being read, outermost first
  std::vector<std::string> addedWhileLoading_;  // forgotten again if the outermost read fails
  std::map<std::string, std::string> failedWhileLoading_;  // with their errors, until the outermost read ends
  std::set<std::string> spawnsSound_;               // templates whose spawning fields end
  std::map<std::string, std::string> spawnErrors_;  // templates that would spawn for ever, with why
  std::unique_ptr<Ahead> ahead_;  // the template being read ahead, with what is read of it so far
  // Files of nested templates read ahead, which preparing takes instead of reading them again.
  const std::map<std::string, std::unique_ptr<Body>, std::less<>>* nestedRead_ = nullptr;
  // While a piece of a read ahead prepares: templates it has prepared for the first time. A piece
  // ends before a second would begin, and the next piece reads again from the top, finding them.
  int preparedInPiece_ = 0;
  bool piecePrepares_ = false;
  bool atOnce_ = false;  // finishing a read ahead in one go: a preparation is not split
  bool aheadMidway_ = false;  // a piece ended inside the preparation: what it prepared is unfinished
};

// A scene loader for the engine: instantiates the scene template of the build index from the
// engine's resources; a scene that cannot be loaded is one log line, and the scene stays empty.
Engine::SceneLoader contentSceneLoader();

}  // namespace bd
