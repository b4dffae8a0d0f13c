#pragma once
// A run's trace, read back: one JSON object a line, in the order things happened.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace e2e {

using Json = nlohmann::json;

class TraceFile {
 public:
  // Reads every line; a line that is not a JSON object is a test failure naming the line.
  static TraceFile read(const std::filesystem::path& file);

  const std::vector<Json>& lines() const { return lines_; }
  // Index of the first line from `from` on of this kind whose fields include every member of
  // `fields` (equal values); -1 when there is none.
  int find(const std::string& kind, const Json& fields = Json::object(), int from = 0) const;
  bool has(const std::string& kind, const Json& fields = Json::object()) const { return find(kind, fields) >= 0; }
  // Every line of this kind with those fields.
  std::vector<Json> all(const std::string& kind, const Json& fields = Json::object()) const;
  // The closing {"kind":"end","store":{...}} line's store; null when the trace has no end line.
  Json endStore() const;

 private:
  std::vector<Json> lines_;
};

}  // namespace e2e
