/*
 * Writes trace events to a file, one JSON object a line. write() formats an event through
 * traceEventToJson, which uses toJson for nested values. The first failed write is remembered in
 * error_ and silences the later ones; writeEnd() reports it by throwing, after adding the store's
 * contents and closing the file. From then on file_ is null, so further writes do nothing.
 */
#include "platform/bindings/headless/trace_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/services/store.h"

namespace bd {

namespace {
// Nested maps use the plain json type, which sorts its keys, while the top level of an event uses
// ordered_json and keeps "frame", "t" and "kind" in front.
nlohmann::json toJson(const TraceValue& v) {
  if (v.isMap) {
    nlohmann::json o = nlohmann::json::object();
    for (auto& [k, m] : v.members) o[k] = toJson(m);
    return o;
  }
  if (v.isList) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& item : v.items) a.push_back(toJson(item));
    return a;
  }
  struct Visitor {
    nlohmann::json operator()(std::nullptr_t) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(int64_t i) const { return i; }
    nlohmann::json operator()(double d) const {
      // Six decimals keep the trace readable and stable across float noise.
      const double r = std::round(d * 1e6) / 1e6;
      // Turns negative zero into zero: -0.0000001 rounds to -0.0, which would otherwise be printed
      // with its sign.
      return r == 0 ? 0.0 : r;
    }
    nlohmann::json operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, v.value);
}
}  // namespace

std::string traceEventToJson(const TraceEvent& e) {
  nlohmann::ordered_json j;
  j["frame"] = e.frame;
  j["t"] = std::round(e.time * 1e6) / 1e6;
  j["kind"] = e.kind;
  for (auto& [k, v] : e.fields) j[k] = toJson(v);
  // An indent of -1 keeps the event on one line. The replace handler substitutes invalid UTF-8,
  // where the default would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TraceWriter::TraceWriter(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "w")) {
  if (!file_) throw std::runtime_error("cannot write the trace file '" + path + "'");
}

// Closes the file if writeEnd() was not reached; errors at this point are not reported.
TraceWriter::~TraceWriter() {
  if (file_) std::fclose(file_);
}

void TraceWriter::write(const TraceEvent& e) {
  if (!file_ || error_) return;
  const std::string line = traceEventToJson(e);
  if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) error_ = errno;
}

void TraceWriter::writeEnd(int64_t frame, double time, KeyValueStore& store) {
  std::vector<std::pair<std::string, TraceValue>> keys;
  for (auto& [k, v] : store.all()) keys.emplace_back(k, v);
  TraceEvent e;
  e.frame = frame;
  e.time = time;
  e.kind = "end";
  e.fields = {{"store", TraceValue::map(std::move(keys))}};
  write(e);
  if (!file_) return;
  // Output is buffered, so a full disk may show up only at the flush or the close. Both are
  // checked, and an earlier error is kept.
  if (std::fflush(file_) != 0 && !error_) error_ = errno;
  if (std::fclose(file_) != 0 && !error_) error_ = errno;
  file_ = nullptr;
  if (error_) throw std::runtime_error("cannot write the trace file '" + path_ + "': " + std::strerror(error_));
}

}  // namespace bd
