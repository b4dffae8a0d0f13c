#pragma once
// The headless vibrator: keeps every request, in order.
#include <vector>

#include "platform/input/vibration.h"

namespace bd {

class HeadlessVibration : public Vibration {
 public:
  // Room for a level's worth of buzzes, so that recording one in play allocates nothing.
  HeadlessVibration() { requests_.reserve(512); }
  void vibrate(int64_t ms) override { requests_.push_back(ms); }
  const std::vector<int64_t>& requests() const { return requests_; }

 private:
  std::vector<int64_t> requests_;
};

}  // namespace bd
