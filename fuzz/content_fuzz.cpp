// libFuzzer over the content loaders. The first byte of an input picks the loader, the rest is
// what it reads; loaders of files get a small content folder of their own, written afresh for
// every input. A ContentError is the sound answer to bad content: anything else that escapes (a
// library's exception, a crash, a sanitizer report, a hang) is a finding.
//
//   kind 0  JSON           the rest is one content file's text
//   kind 1  templates      parts split at NUL bytes become T0.json, T1.json, ...; T0 is loaded, and
//                          read ahead in pieces, which must give what the load gives
//   kind 2  material       M.json
//   kind 3  sprite         S.json
//   kind 4  picture        S.png
//   kind 5  animator       an animation controller's text
//   kind 6  scenario       a scenario's text (JSON lines)
//   kind 7  folder         parts split at NUL bytes, each "relative/path.json\n" then its text; the
//                          whole folder is checked as content-check does
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/bindings/headless/scenario.h"
#include "platform/content/resources.h"
#include "platform/content/src/content_check.h"
#include "platform/content/src/content_json.h"
#include "platform/content/src/content_loader.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;

enum Kind : uint8_t { Json, Templates, Material, Sprite, Picture, Animator, ScenarioLines, Folder, KindCount };

// The folder every input's files go in, emptied before each input.
const fs::path& scratch() {
  static const fs::path folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path made = base / ("bd-content-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  return folder;
}

void clearScratch() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch(), ec)) fs::remove_all(entry.path(), ec);
}

void write(const std::string& relative, std::string_view text) {
  const fs::path file = scratch() / relative;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::vector<std::string_view> parts(std::string_view text, size_t most) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < most) {
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) break;
    out.push_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  out.push_back(text);
  return out;
}

// A folder part's path, kept to plain names under the scratch folder.
bool plainPath(std::string_view path) {
  if (path.empty() || path.size() > 64 || path.front() == '/') return false;
  for (const char c : path)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == ' ' || c == '.')) return false;
  return path.find("..") == std::string_view::npos;
}

bd::ContentResources resources() { return bd::ContentResources({scratch()}, scratch() / "clips"); }

// What a loaded template is made of, object by object: enough to tell two reads apart.
void shape(const bd::TemplateNode& node, std::string& out) {
  out += node.name + "|" + node.tag + (node.active ? "+" : "-") + "(";
  for (const bd::ComponentSpec& c : node.components) out += c.type + ",";
  for (const bd::TemplateNode& child : node.children) shape(child, out);
  out += ")";
}

// What loading T0 gives: its error, or the shape of its template.
std::string outcome(bd::ContentResources& content) {
  try {
    std::string out;
    shape(content.loadTemplate("T0")->root, out);
    return out;
  } catch (const bd::ContentError& e) {
    return std::string("error: ") + e.what();
  }
}

// A template read ahead piece by piece, as the win screen reads the next level, loads as it does
// without: the same error in the same words, or the same template.
void loadAndReadAhead() {
  auto loaded = resources();
  const std::string expected = outcome(loaded);
  auto ahead = resources();
  ahead.readAhead("T0");
  while (ahead.stepAhead()) {
  }
  const std::string got = outcome(ahead);
  if (got != expected) {
    std::fprintf(stderr, "read ahead differs from a load:\n%s\n%s\n", got.c_str(), expected.c_str());
    std::abort();
  }
}

void load(Kind kind, std::string_view text) {
  switch (kind) {
    case Json:
      bd::parseJson(std::string(text), "fuzz.json");
      return;
    case Templates: {
      const auto files = parts(text, 8);
      for (size_t i = 0; i < files.size(); ++i) write("T" + std::to_string(i) + ".json", files[i]);
      loadAndReadAhead();
      return;
    }
    case Material:
      write("M.json", text);
      resources().loadMaterial("M");
      return;
    case Sprite:
    case Picture:
      // Described sprites are drawn when first shown, so the picture is asked for.
      write(kind == Sprite ? "S.json" : "S.png", text);
      resources().loadSprite("S")->picture();
      return;
    case Animator:
      bd::AnimatorController::parse(text, "fuzz.json");
      return;
    case ScenarioLines:
      bd::Scenario::parse(std::string(text), "fuzz.jsonl");
      return;
    case Folder: {
      for (std::string_view part : parts(text, 16)) {
        const size_t newline = part.find('\n');
        if (newline == std::string_view::npos || !plainPath(part.substr(0, newline))) continue;
        write(std::string(part.substr(0, newline)), part.substr(newline + 1));
      }
      auto content = resources();
      bd::checkContent(content);
      return;
    }
    case KindCount: return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bd::setLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Kind kind = static_cast<Kind>(data[0] % KindCount);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  clearScratch();
  try {
    load(kind, text);
  } catch (const bd::ContentError&) {
    // Bad content, told as it should be.
  }
  return 0;
}
