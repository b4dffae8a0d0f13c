#pragma once
// Debug log: plain lines of text for the developer, no levels. Sinks can be added (the trace,
// tests); stderr gets every line unless quiet.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bd {

void logLine(std::string_view text);

using LogSink = std::function<void(std::string_view)>;
// Adds a sink; returns its id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
void setLogToStderr(bool on);

// Collects every line while it lives (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;

 private:
  int id_;
  std::vector<std::string> lines_;
};

}  // namespace bd
