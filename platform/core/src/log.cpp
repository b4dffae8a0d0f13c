#include "platform/core/log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace bd {

namespace {
struct Sinks {
  std::vector<std::pair<int, LogSink>> list;
  int next = 1;
  bool toStderr = true;
};
Sinks& sinks() {
  static Sinks s;
  return s;
}
}  // namespace

void logLine(std::string_view text) {
  Sinks& s = sinks();
  if (s.toStderr) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  const auto copy = s.list;  // a sink may remove itself
  for (auto& [id, sink] : copy) sink(text);
}

int addLogSink(LogSink sink) {
  Sinks& s = sinks();
  s.list.emplace_back(s.next, std::move(sink));
  return s.next++;
}

void removeLogSink(int id) {
  auto& l = sinks().list;
  for (auto it = l.begin(); it != l.end(); ++it)
    if (it->first == id) {
      l.erase(it);
      return;
    }
}

void setLogToStderr(bool on) { sinks().toStderr = on; }

LogCapture::LogCapture() : id_(addLogSink([this](std::string_view t) { lines_.emplace_back(t); })) {}
LogCapture::~LogCapture() { removeLogSink(id_); }
bool LogCapture::contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace bd
