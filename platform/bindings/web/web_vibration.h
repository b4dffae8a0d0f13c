#pragma once
// Vibration through the page (navigator.vibrate); a browser without it does nothing.
#include "platform/input/vibration.h"

namespace bd {

class WebVibration : public Vibration {
 public:
  void vibrate(int64_t ms) override;
};

}  // namespace bd
