/*
 * Loads a run's trace into memory and answers searches over it by kind and fields. Reading reports
 * bad input as a test failure and carries on, so searches see whatever good lines remain. Both
 * searches share one matching rule.
 */
#include "trace_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace e2e {

namespace {
// Fields the line has beyond the asked ones are ignored, so an empty object matches on kind alone.
bool matches(const Json& line, const std::string& kind, const Json& fields) {
  if (line.value("kind", "") != kind) return false;
  for (const auto& [key, value] : fields.items())
    if (!line.contains(key) || line[key] != value) return false;
  return true;
}
}  // namespace

TraceFile TraceFile::read(const std::filesystem::path& file) {
  TraceFile t;
  std::ifstream in(file);
  if (!in) {
    ADD_FAILURE() << "no trace file " << file;
    return t;
  }
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // With exceptions off, bad text yields a discarded value, which is not an object.
    Json line = Json::parse(text, nullptr, false);
    if (!line.is_object()) {
      ADD_FAILURE() << file << ":" << number << " is not a JSON object: " << text;
      continue;
    }
    t.lines_.push_back(std::move(line));
  }
  return t;
}

int TraceFile::find(const std::string& kind, const Json& fields, int from) const {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines_.size(); ++i)
    if (matches(lines_[i], kind, fields)) return static_cast<int>(i);
  return -1;
}

std::vector<Json> TraceFile::all(const std::string& kind, const Json& fields) const {
  std::vector<Json> out;
  for (const Json& line : lines_)
    if (matches(line, kind, fields)) out.push_back(line);
  return out;
}

Json TraceFile::endStore() const {
  if (lines_.empty() || lines_.back().value("kind", "") != "end") return nullptr;
  return lines_.back().value("store", Json(nullptr));
}

}  // namespace e2e
