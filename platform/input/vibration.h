#pragma once
// Vibration: the phone's vibrator for a number of milliseconds. The engine holds one Vibration
// module (the SDL haptic binding, or the headless recorder); without one nothing happens.
#include <cstdint>

#include "platform/engine.h"

namespace bd {

class Vibration : public Module {
 public:
  // Vibrates for ms milliseconds where the device can; elsewhere nothing happens.
  virtual void vibrate(int64_t ms) = 0;
};

// Vibrates through the engine's Vibration module and records {"kind":"vibrate","ms":ms} in the
// trace. A duration below 1 ms does nothing.
void vibrate(Engine& engine, int64_t ms);

}  // namespace bd
