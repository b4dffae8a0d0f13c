/*
 * Writes a run's costs as CSV through a stream whose buffer the object itself holds. beforeFrame
 * has to precede the first afterFrame, since it takes the allocation count that the first rows are
 * measured from. After that afterFrame moves the mark itself, so whatever is allocated between two
 * frames is charged to the later one.
 */
#include "app/frame_stats.h"

#include <chrono>
#include <stdexcept>

#include "platform/core/allocations.h"

namespace bd {

namespace {
double steadySeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
// Until the game starts, the process has run on one thread without waiting, so the processor time
// it has used (the dynamic linker's included) is how long ago it started.
double processStartSeconds() { return steadySeconds() - static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
constexpr size_t kBufferBytes = 1 << 16;
}  // namespace

FrameStatsFile::FrameStatsFile(const std::string& path)
    : file_(std::fopen(path.c_str(), "w")), buffer_(kBufferBytes), launchSeconds_(processStartSeconds()) {
  // A throw here skips the destructor, so fclose never receives a null file.
  if (!file_) throw std::runtime_error("cannot write the stats file '" + path + "'");
  // setvbuf has to come before the first write to the stream.
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  std::fputs("frame,t,update_us,physics_us,render_us,allocs,draw_calls\n", file_);
}

// Closing flushes the last rows out of buffer_, which still exists because members are destroyed
// after this body.
FrameStatsFile::~FrameStatsFile() { std::fclose(file_); }

void FrameStatsFile::beforeFrame() {
  if (!firstFrame_) return;
  startupAllocations_ = allocationsSoFar();
  allocationsMark_ = startupAllocations_;
}

void FrameStatsFile::afterFrame(Engine& engine, double renderUs, int drawCalls) {
  const long now = allocationsSoFar();
  const FrameCost& cost = engine.frameCost();
  if (firstFrame_) {
    // The first call writes two rows, start-up and then the frame itself. Seconds become
    // microseconds: 0.25 s is written as 250000.0.
    writeRow(0, 0, (steadySeconds() - launchSeconds_) * 1e6, 0, 0, startupAllocations_, 0);
    firstFrame_ = false;
  }
  writeRow(engine.clock().frameCount(), engine.clock().time(), cost.updateUs, cost.physicsUs, renderUs, now - allocationsMark_, drawCalls);
  allocationsMark_ = now;
}

void FrameStatsFile::writeRow(int64_t frame, double time, double updateUs, double physicsUs, double renderUs, long allocs, int drawCalls) {
  std::fprintf(file_, "%lld,%.6f,%.1f,%.1f,%.1f,%ld,%d\n", static_cast<long long>(frame), time, updateUs, physicsUs, renderUs, allocs,
               drawCalls);
}

}  // namespace bd
