#pragma once
// Writes the trace as JSON lines: {"frame": n, "t": seconds, "kind": ..., fields...}.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/trace.h"

namespace bd {

class KeyValueStore;

class TraceWriter {
 public:
  // Opens the file for writing; throws std::runtime_error naming the path when it cannot.
  explicit TraceWriter(const std::string& path);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void write(const TraceEvent& e);
  // The closing line: {"kind":"end","store":{every key: value}}, then the file is closed. Throws
  // std::runtime_error naming the path when any line could not be written (a full disk).
  void writeEnd(int64_t frame, double time, KeyValueStore& store);

 private:
  std::string path_;
  std::FILE* file_;
  int error_ = 0;  // errno of the first write that failed
};

std::string traceEventToJson(const TraceEvent& e);

}  // namespace bd
