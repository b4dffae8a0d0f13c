#include "platform/content/src/content_loader.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/audio/audio.h"
#include "platform/content/src/content_assets.h"
#include "platform/content/src/content_values.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace bd {

void checkResourcePath(const std::string& path) {
  auto refuse = [&](const char* why) { throw ContentError("resource path \"" + path + "\" is refused: " + why); };
  if (path.empty()) refuse("it is empty");
  if (path.find('\\') != std::string::npos) refuse("write paths with '/'");
  if (path.find('\0') != std::string::npos) refuse("it holds a NUL character");
  if (path.front() == '/' || (path.size() > 1 && path[1] == ':')) refuse("it is absolute");
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, slash - start);
    if (part.empty()) refuse("it has an empty part");
    if (part == "." || part == "..") refuse("it would leave the content root");
    start = slash + 1;
  }
}

struct ContentResources::Body {
  JsonDocument document;
  std::string file;
  const JsonValue& top() const { return document.root(); }
  const JsonValue& value() const { return top().members.front().value; }
};

// Thrown where a piece of a read ahead has prepared a template for the first time and would begin
// another: it is no content fault, so nothing that reports those stops it.
struct ContentResources::PieceEnd {};

struct ContentResources::Ahead {
  std::string path;
  bool begun = false;          // the frame that asks for it has its own work: reading starts in the next
  std::unique_ptr<Body> file;  // once read, until it is prepared
  // The files of templates it names (nested children, template fields) not prepared yet, each read
  // in a piece of its own before the preparation, which takes them as they were read.
  std::vector<std::string> nestedToRead;
  std::map<std::string, std::unique_ptr<Body>, std::less<>> nestedRead;
  // Materials, sprites and clips its components name, not loaded yet: each loaded in a piece of its
  // own (they are the same whoever loads them first).
  std::vector<std::pair<FieldKind, std::string>> resourcesToLoad;
  std::shared_ptr<const PreparedNode> prepared;  // once prepared, until its template is begun
  std::unique_ptr<TemplateBuilder> builder;      // then until the template is whole
};

namespace {
// Runs its function as the scope ends, however it ends: a read's lent state is given back.
template <class F>
struct AtScopeEnd {
  F f;
  ~AtScopeEnd() { f(); }
};
template <class F>
AtScopeEnd(F) -> AtScopeEnd<F>;
}  // namespace

// Objects and setters of the engine's template made in one piece of a read ahead: their lists sit
// in the template's arena, so a level's template allocates little more than a few blocks and long
// names, and is made in one piece; a far larger one takes several.
constexpr size_t kTemplatePiece = 16384;

ContentResources::ContentResources(std::vector<std::filesystem::path> roots, std::filesystem::path clipsDir)
    : roots_(std::move(roots)), clipsDir_(std::move(clipsDir)) {}

namespace {
void dropFieldSetters(TemplateNode& node) {
  for (ComponentSpec& component : node.components) component.configure = nullptr;
  for (TemplateNode& child : node.children) dropFieldSetters(child);
}
}  // namespace

// Templates may name each other in their fields (a burst that spawns bursts): the prepared objects
// a template keeps for its field setters hold those templates, so they are dropped with the cache
// or the cycles would never be freed.
ContentResources::~ContentResources() {
  for (auto& entry : templates_) {
    dropFieldSetters(entry.second->root);
    entry.second->data.reset();
  }
}

std::vector<std::filesystem::path> ContentResources::baseRoots(const std::vector<std::filesystem::path>& extraRoots) {
  std::vector<std::filesystem::path> roots = extraRoots;
  roots.push_back(baseContentDir());
  return roots;
}

// A file found under root, refused when a link (of the file or of a folder on the way) takes it
// outside the root. A root's own real place is looked up once: each look-up reads every link on the way.
const std::filesystem::path& ContentResources::insideRoot(const std::filesystem::path& root, const std::filesystem::path& file) const {
  std::error_code ec;
  auto known = realRoots_.find(root);
  if (known == realRoots_.end()) {
    std::filesystem::path realRoot = std::filesystem::canonical(root, ec);
    if (!ec) known = realRoots_.emplace(root, std::move(realRoot)).first;
  }
  const std::filesystem::path& realRoot = known == realRoots_.end() ? root : known->second;
  const std::filesystem::path real = ec ? std::filesystem::path() : std::filesystem::canonical(file, ec);
  const auto rootEnd = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end()).first;
  if (ec || rootEnd != realRoot.end())
    throw ContentError(file.string() + ": leads outside its content root " + root.string() + (ec ? "" : " (to " + real.string() + ")"));
  return file;
}

std::filesystem::path ContentResources::locate(const std::string& path, const std::string& extension) const {
  checkResourcePath(path);
  std::string searched;
  for (const std::filesystem::path& root : roots_) {
    const std::filesystem::path file = root / (path + extension);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return insideRoot(root, file);
    searched += (searched.empty() ? "" : ", ") + root.string();
  }
  throw ContentError("no file " + path + extension + " in the content roots (" + searched + ")");
}

namespace {
// The file's first `most` bytes (all of it by default), read in one piece.
std::string readFile(const std::filesystem::path& file, size_t most = std::string::npos) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  in.seekg(0);
  if (size < 0 || !in) throw ContentError(file.string() + ": cannot be read");
  std::string text(std::min(static_cast<size_t>(size), most), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}
}  // namespace

ContentResources::Body ContentResources::parseContentFile(const std::string& path) const {
  const std::filesystem::path file = locate(path, ".json");
  Body b{parseJson(readFile(file), file.string()), file.string()};
  const JsonValue& doc = b.top();
  if (doc.type != JsonValue::Type::Object || doc.members.size() != 1)
    failAt(b.file, doc.line, "a content file is one object with one key: \"template\", \"material\", \"sprite\" or \"scenes\"");
  return b;
}

ContentResources::Body ContentResources::readContentFile(const std::string& path, const std::string& kind) const {
  Body b = parseContentFile(path);
  if (b.top().members.front().key != kind)
    failAt(b.file, b.top().line, "expected a \"" + kind + "\" file, found \"" + std::string(b.top().members.front().key) + "\"");
  return b;
}

std::string ContentResources::kindOf(const std::string& path) const { return std::string(parseContentFile(path).top().members.front().key); }

std::shared_ptr<const PreparedNode> ContentResources::prepare(const std::string& path, const Body* read) {
  if (auto it = prepared_.find(path); it != prepared_.end()) return it->second;
  if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
    std::string chain;
    for (auto it = std::find(loading_.begin(), loading_.end(), path); it != loading_.end(); ++it) chain += *it + " -> ";
    throw ContentError("template \"" + path + "\" includes itself: " + chain + path);
  }
  if (loading_.size() >= kMaxTemplateDepth)
    throw ContentError("template \"" + path + "\" is read " + std::to_string(kMaxTemplateDepth) +
                       " templates deep, past the limit (nested children and template fields count alike), from \"" +
                       loading_.front() + "\"");
  // A template that failed is not read again within the same outermost read: included many times
  // over, each try would read all of it again.
  if (auto failed = failedWhileLoading_.find(path); failed != failedWhileLoading_.end()) throw ContentError(failed->second);
  if (piecePrepares_ && preparedInPiece_ > 0) throw PieceEnd{};
  loading_.push_back(path);
  std::shared_ptr<const PreparedNode> node;
  try {
    std::optional<Body> own;
    if (!read && nestedRead_)
      if (auto it = nestedRead_->find(path); it != nestedRead_->end()) read = it->second.get();
    const Body& b = read ? *read : own.emplace(readContentFile(path, "template"));
    node = std::make_shared<const PreparedNode>(readTemplate(b.value(), b.file, *this));
  } catch (const PieceEnd&) {
    loading_.pop_back();
    throw;
  } catch (const ContentError& e) {
    loading_.pop_back();
    if (loading_.empty())
      forgetUnfinished();
    else
      failedWhileLoading_[path] = e.what();
    throw;
  } catch (...) {
    loading_.pop_back();
    if (loading_.empty()) forgetUnfinished();
    throw;
  }
  loading_.pop_back();
  prepared_[path] = node;
  // A template field that named this template while it was being read holds an empty one: fill it.
  if (auto it = templates_.find(path); it != templates_.end()) *it->second = buildTemplate(node, path);
  if (!loading_.empty()) addedWhileLoading_.push_back(path);
  if (piecePrepares_) ++preparedInPiece_;
  if (loading_.empty()) {
    addedWhileLoading_.clear();
    failedWhileLoading_.clear();
    aheadMidway_ = false;
  }
  return node;
}

void ContentResources::forgetUnfinished() {
  for (const std::string& path : addedWhileLoading_) {
    prepared_.erase(path);
    templates_.erase(path);
  }
  addedWhileLoading_.clear();
  failedWhileLoading_.clear();
  aheadMidway_ = false;
  for (auto it = templates_.begin(); it != templates_.end();)
    it = prepared_.count(it->first) ? std::next(it) : templates_.erase(it);
}

void ContentResources::settleForLoad(std::string_view path) {
  if (!aheadMidway_ || !loading_.empty()) return;
  const bool finished = prepared_.find(path) != prepared_.end() &&
                        std::find(addedWhileLoading_.begin(), addedWhileLoading_.end(), path) == addedWhileLoading_.end();
  if (!finished) forgetUnfinished();
}

void ContentResources::dropAhead() {
  ahead_.reset();
  if (aheadMidway_) forgetUnfinished();
}

std::shared_ptr<const PreparedNode> ContentResources::nestedTemplate(std::string_view path) {
  settleForLoad(path);
  if (auto it = prepared_.find(path); it != prepared_.end()) return it->second;
  return prepare(std::string(path));
}

namespace {
// A template field that a component copies by itself when it is created, where it was written.
struct SpawnEdge {
  std::string to;
  std::string where;
};

void collectSpawns(const PreparedNode& node, std::vector<SpawnEdge>& out) {
  for (const auto& component : node.components)
    for (const PreparedField& f : component->fields) {
      if (!f.info->spawnsOnCreate) continue;
      const std::string where = *f.file + ":" + std::to_string(f.line) + ": field \"" + f.info->name + "\" of " + component->type->name;
      auto add = [&](const FieldValue& v) {
        if (const auto* t = std::get_if<TemplatePtr>(&v.value); t && *t) out.push_back({(*t)->path, where});
      };
      add(f.value);
      for (const FieldValue& item : f.value.items) add(item);
    }
  for (const auto& child : node.children) collectSpawns(*child, out);
}
}  // namespace

// Creating a template makes the copies its spawning fields name, and theirs in turn: a chain of
// them that comes back to a template already being made would never end.
void ContentResources::checkSpawns(const std::string& path, std::vector<std::string>& chain) {
  if (spawnsSound_.count(path)) return;
  auto node = prepared_.find(path);
  if (node == prepared_.end()) return;
  chain.push_back(path);
  std::vector<SpawnEdge> edges;
  collectSpawns(*node->second, edges);
  for (const SpawnEdge& edge : edges) {
    if (auto at = std::find(chain.begin(), chain.end(), edge.to); at != chain.end()) {
      std::string cycle;
      for (auto it = at; it != chain.end(); ++it) cycle += "\"" + *it + "\" -> ";
      throw ContentError(edge.where + ": spawns template \"" + edge.to + "\" again while it is being made: " + cycle + "\"" +
                         edge.to + "\" (a piece must not lead back to its own burst)");
    }
    checkSpawns(edge.to, chain);
  }
  chain.pop_back();
  spawnsSound_.insert(path);
}

TemplatePtr ContentResources::loadTemplate(const std::string& path) {
  settleForLoad(path);
  TemplatePtr loaded = readTemplateOnce(path);
  // Handed out only once its spawning fields are known to end (not while templates are being read:
  // the outermost one is checked with all it reaches).
  if (!loading_.empty() || spawnsSound_.count(path)) return loaded;
  if (auto error = spawnErrors_.find(path); error != spawnErrors_.end()) throw ContentError(error->second);
  std::vector<std::string> chain;
  try {
    checkSpawns(path, chain);
  } catch (const ContentError& e) {
    // Kept in the cache (whose destruction breaks the cycles) but never handed out.
    spawnErrors_[path] = e.what();
    throw;
  }
  return loaded;
}

TemplatePtr ContentResources::readTemplateOnce(const std::string& path) {
  if (auto it = templates_.find(path); it != templates_.end()) return it->second;
  if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
    // Referred to by a field while it is being read (a template that spawns itself): the empty
    // template is filled in when the reading ends.
    auto pending = std::make_shared<Template>();
    pending->path = path;
    templates_[path] = pending;
    return pending;
  }
  checkResourcePath(path);
  const std::shared_ptr<const PreparedNode> node = prepare(path);
  auto& slot = templates_[path];
  if (!slot) slot = std::make_shared<Template>(buildTemplate(node, path));
  return slot;
}

MaterialPtr ContentResources::loadMaterial(const std::string& path) {
  if (auto it = materials_.find(path); it != materials_.end()) return it->second;
  const Body b = readContentFile(path, "material");
  return materials_[path] = readMaterial(b.value(), b.file, path);
}

SpritePtr ContentResources::loadSprite(const std::string& path) {
  if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
  checkResourcePath(path);
  for (const std::filesystem::path& root : roots_) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(root / (path + ".json"), ec)) {
      const Body b = readContentFile(path, "sprite");
      SpritePtr sprite = readSprite(b.value(), b.file, path);
      sprite->drawOnFirstUse(drawingCache_);
      return sprites_[path] = sprite;
    }
    const std::filesystem::path picture = root / (path + ".png");
    if (std::filesystem::is_regular_file(picture, ec)) return sprites_[path] = readPicture(insideRoot(root, picture), path);
  }
  throw ContentError("no sprite " + path + ".json or " + path + ".png in the content roots");
}

AudioClipPtr ContentResources::loadClip(const std::string& path) {
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  checkResourcePath(path);
  const std::string name = path.substr(path.rfind('/') + 1);
  // Each candidate with the root it must stay inside.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> candidates;
  for (const std::filesystem::path& root : roots_) candidates.emplace_back(root, root / (path + ".wav"));
  const std::string prefix = "Clips/";
  if (path.compare(0, prefix.size(), prefix) == 0) candidates.emplace_back(clipsDir_, clipsDir_ / (path.substr(prefix.size()) + ".wav"));
  for (const auto& [root, file] : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    insideRoot(root, file);
    const std::string header = readFile(file, 12);
    if (header.size() < 12 || header.compare(0, 4, "RIFF") != 0 || header.compare(8, 4, "WAVE") != 0)
      throw ContentError(file.string() + ": not a WAV file");
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->file = file.string();
    return clips_[path] = clip;
  }
  std::string searched;
  for (const auto& candidate : candidates) searched += (searched.empty() ? "" : ", ") + candidate.second.string();
  throw ContentError("no clip \"" + path + "\" (looked for " + searched + ")");
}

const std::vector<std::string>& ContentResources::sceneTable() {
  if (scenesRead_) return scenes_;
  const Body b = readContentFile("Scenes", "scenes");
  const JsonValue& list = b.value();
  if (list.type != JsonValue::Type::Array) failAt(b.file, list.line, "\"scenes\" must be an array of template paths");
  std::vector<std::string> scenes;
  for (const JsonValue& item : list.items) {
    if (item.type != JsonValue::Type::String) failAt(b.file, item.line, "each scene is a template path string");
    scenes.emplace_back(item.text);
  }
  scenes_ = std::move(scenes);
  scenesRead_ = true;
  return scenes_;
}

TemplatePtr ContentResources::loadScene(int buildIndex) {
  const std::vector<std::string>& scenes = sceneTable();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size()))
    throw ContentError("no scene at build index " + std::to_string(buildIndex) + " (the scene table lists " +
                       std::to_string(scenes.size()) + ")");
  return loadTemplate(scenes[buildIndex]);
}

void ContentResources::readAhead(const std::string& path) {
  if (ahead_ && ahead_->path == path) return;
  dropAhead();
  if (templates_.count(path)) return;
  ahead_ = std::make_unique<Ahead>();
  ahead_->path = path;
}

void ContentResources::stopReadingAhead() { dropAhead(); }

std::string ContentResources::readingAhead() const { return ahead_ ? ahead_->path : std::string(); }

// Each piece reads as a load would, with nothing else being read, so a template read ahead is the
// one its load would have read. A fault ends the reading quietly: nothing of a failed read is
// kept, so the load reads the file again and reports the fault in its own words.
bool ContentResources::stepAhead() {
  if (!ahead_) return false;
  Ahead& ahead = *ahead_;
  try {
    if (!ahead.begun) {
      ahead.begun = true;
      return true;
    }
    // Loaded once prepared too: a field that names it while it is being read holds it empty till then.
    const bool loaded = templates_.count(ahead.path) > 0 && prepared_.count(ahead.path) > 0;
    if (!loaded && !ahead.file && !ahead.prepared && !ahead.builder) {
      ahead.file = std::make_unique<Body>(readContentFile(ahead.path, "template"));
      addNamedToRead(*ahead.file, ahead);
      return true;
    }
    if (!loaded && !ahead.nestedToRead.empty()) {
      const std::string path = std::move(ahead.nestedToRead.back());
      ahead.nestedToRead.pop_back();
      auto file = std::make_unique<Body>(readContentFile(path, "template"));
      addNamedToRead(*file, ahead);
      ahead.nestedRead.emplace(path, std::move(file));
      return true;
    }
    if (!loaded && !ahead.resourcesToLoad.empty()) {
      const auto [kind, path] = std::move(ahead.resourcesToLoad.back());
      ahead.resourcesToLoad.pop_back();
      if (kind == FieldKind::Material) loadMaterial(path);
      if (kind == FieldKind::Sprite) loadSprite(path);
      if (kind == FieldKind::AudioClip) loadClip(path);
      return true;
    }
    if (!loaded && ahead.file) {
      // Lent to this preparation only: a later load reads the files as they then stand.
      nestedRead_ = &ahead.nestedRead;
      piecePrepares_ = !atOnce_;
      preparedInPiece_ = 0;
      const AtScopeEnd giveBack{[this] {
        nestedRead_ = nullptr;
        piecePrepares_ = false;
      }};
      // Each piece reads the template from the top, as its load does, and finds ready what the
      // pieces before prepared: the chain of reads, and so every limit and message, is the load's.
      try {
        ahead.prepared = prepare(ahead.path, ahead.file.get());
      } catch (const PieceEnd&) {
        aheadMidway_ = true;
        return true;
      }
      ahead.file.reset();
      ahead.nestedRead.clear();
      return true;
    }
    if (!loaded) {
      if (!ahead.builder) ahead.builder = std::make_unique<TemplateBuilder>(std::move(ahead.prepared), ahead.path);
      if (!ahead.builder->build(kTemplatePiece)) return true;
      templates_[ahead.path] = std::make_shared<Template>(ahead.builder->take());
      ahead.builder.reset();
    }
    loadTemplate(ahead.path);
  } catch (const std::exception&) {
    // left to the load
  }
  dropAhead();
  return false;
}

void ContentResources::finishReadingAhead() {
  atOnce_ = true;
  const AtScopeEnd done{[this] { atOnce_ = false; }};
  while (stepAhead()) {
  }
}

TemplatePtr ContentResources::templateIfRead(const std::string& path) {
  // Only once its spawning fields are known to end, as a load hands it out.
  if ((ahead_ && ahead_->path == path) || !spawnsSound_.count(path)) return nullptr;
  const auto it = templates_.find(path);
  return it != templates_.end() ? it->second : nullptr;
}

namespace {
// What a template file names: templates (nested for its objects, or in its components' fields), and
// the materials, sprites and clips of its components' fields (overrides' included).
struct Named {
  std::vector<std::string_view> templates;
  std::vector<std::pair<FieldKind, std::string_view>> resources;
};

void collectFields(const TypeInfo& type, const JsonValue& fields, Named& out) {
  for (const auto& [key, value] : fields.members) {
    const FieldInfo* info = type.field(key);
    if (!info || info->list || value.type != JsonValue::Type::String) continue;
    if (info->kind == FieldKind::Template) out.templates.push_back(value.text);
    if (info->kind == FieldKind::Material || info->kind == FieldKind::Sprite || info->kind == FieldKind::AudioClip)
      out.resources.emplace_back(info->kind, value.text);
  }
}

void collectNamed(const JsonValue& node, Named& out) {
  if (node.type != JsonValue::Type::Object) return;
  if (const JsonValue* nested = node.member("template"); nested && nested->type == JsonValue::Type::String) out.templates.push_back(nested->text);
  if (const JsonValue* components = node.member("components"); components && components->type == JsonValue::Type::Array)
    for (const JsonValue& c : components->items) {
      const JsonValue* typeName = c.type == JsonValue::Type::Object ? c.member("type") : nullptr;
      const TypeInfo* type = typeName && typeName->type == JsonValue::Type::String ? Registry::instance().find(typeName->text) : nullptr;
      if (type) collectFields(*type, c, out);
    }
  if (const JsonValue* overrides = node.member("overrides"); overrides && overrides->type == JsonValue::Type::Object)
    for (const auto& [path, changes] : overrides->members) {
      const JsonValue* components = changes.type == JsonValue::Type::Object ? changes.member("components") : nullptr;
      if (!components || components->type != JsonValue::Type::Object) continue;
      for (const auto& [typeName, fields] : components->members)
        if (const TypeInfo* type = Registry::instance().find(typeName); type && fields.type == JsonValue::Type::Object) collectFields(*type, fields, out);
    }
  if (const JsonValue* children = node.member("children"); children && children->type == JsonValue::Type::Array)
    for (const JsonValue& child : children->items) collectNamed(child, out);
}
}  // namespace

void ContentResources::addNamedToRead(const Body& b, Ahead& ahead) const {
  Named named;
  named.templates.reserve(256);  // a level names a hundred or two of each
  named.resources.reserve(256);
  collectNamed(b.value(), named);
  for (std::string_view path : named.templates) {
    if (path == ahead.path || prepared_.find(path) != prepared_.end() || ahead.nestedRead.find(path) != ahead.nestedRead.end()) continue;
    if (std::find(ahead.nestedToRead.begin(), ahead.nestedToRead.end(), path) == ahead.nestedToRead.end()) ahead.nestedToRead.emplace_back(path);
  }
  for (const std::pair<FieldKind, std::string_view>& resource : named.resources) {
    const std::string_view path = resource.second;
    const bool loaded = resource.first == FieldKind::Material ? materials_.find(path) != materials_.end()
                        : resource.first == FieldKind::Sprite ? sprites_.find(path) != sprites_.end()
                                                              : clips_.find(path) != clips_.end();
    const auto same = [&](const std::pair<FieldKind, std::string>& r) { return r.first == resource.first && r.second == path; };
    if (!loaded && std::find_if(ahead.resourcesToLoad.begin(), ahead.resourcesToLoad.end(), same) == ahead.resourcesToLoad.end())
      ahead.resourcesToLoad.emplace_back(resource.first, path);
  }
}

std::string ContentResources::loadText(const std::string& path, const std::string& extension) {
  const std::string key = path + extension;
  if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  return texts_[key] = readFile(locate(path, extension));
}

Engine::SceneLoader contentSceneLoader() {
  return [](Engine& engine, int buildIndex) {
    if (!engine.resources()) {
      logLine("scene " + std::to_string(buildIndex) + " cannot be loaded: no content resources are set up");
      return;
    }
    try {
      engine.scene().instantiate(*engine.resources()->loadScene(buildIndex));
    } catch (const ContentError& e) {
      logLine("scene " + std::to_string(buildIndex) + " cannot be loaded: " + e.what());
    }
  };
}

}  // namespace bd
