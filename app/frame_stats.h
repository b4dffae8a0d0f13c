#pragma once
// --stats FILE: one CSV row per frame with what it cost. Row 0 is the start-up: its update_us is
// the time from the process's start to the end of the first frame (drawn, in a window), its
// allocs what was allocated before the first frame began. Rows are written into a buffer the
// writer owns, so writing them allocates nothing.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace bd {

class FrameStatsFile {
 public:
  // Opens the file and writes the header; throws std::runtime_error naming the path when it cannot.
  explicit FrameStatsFile(const std::string& path);
  ~FrameStatsFile();
  FrameStatsFile(const FrameStatsFile&) = delete;
  FrameStatsFile& operator=(const FrameStatsFile&) = delete;

  // Just before each frame (a window's events for it already read).
  void beforeFrame();
  // After each frame, with what drawing it cost (0 and 0 headless).
  void afterFrame(Engine& engine, double renderUs, int drawCalls);

 private:
  void writeRow(int64_t frame, double time, double updateUs, double physicsUs, double renderUs, long allocs, int drawCalls);

  std::FILE* file_;
  std::vector<char> buffer_;
  double launchSeconds_;  // the process's start on the steady clock
  long allocationsMark_ = 0;
  long startupAllocations_ = 0;
  bool firstFrame_ = true;
};

}  // namespace bd
