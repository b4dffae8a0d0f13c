#pragma once
// Vibration over SDL's haptic support: the first haptic device that can rumble (on a phone, its
// vibrator). Without one, one log line at start-up and every request does nothing.
#include <memory>

#include "platform/input/vibration.h"

namespace bd {

class SdlHapticVibration : public Vibration {
 public:
  SdlHapticVibration();
  ~SdlHapticVibration() override;
  bool available() const;
  void vibrate(int64_t ms) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bd
