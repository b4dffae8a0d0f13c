#include "platform/core/log.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace bd {

namespace {
struct Sinks {
  // In the order added, so by ascending id. Shared so that a sink that removes itself (or adds
  // others) while it runs still exists until it returns.
  std::vector<std::pair<int, std::shared_ptr<const LogSink>>> list;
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
  // Every sink there when the line came, found again by id after each call: a sink may add or
  // remove sinks, and sinks added meanwhile do not get this line.
  const int end = s.next;
  int last = 0;
  for (;;) {
    size_t i = 0;
    while (i < s.list.size() && s.list[i].first <= last) ++i;
    if (i == s.list.size() || s.list[i].first >= end) break;
    last = s.list[i].first;
    const std::shared_ptr<const LogSink> sink = s.list[i].second;
    (*sink)(text);
  }
}

int addLogSink(LogSink sink) {
  Sinks& s = sinks();
  s.list.emplace_back(s.next, std::make_shared<const LogSink>(std::move(sink)));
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
