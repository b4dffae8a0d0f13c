// SDL haptic rumble as the phone's vibrator.
#include "platform/bindings/sdl/haptic_vibration.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/core/log.h"

namespace bd {

// Kept apart because the subsystem can start without a usable device; the destructor undoes only
// what succeeded.
struct SdlHapticVibration::Impl {
  bool subsystem = false;
  SDL_Haptic* haptic = nullptr;
};

SdlHapticVibration::SdlHapticVibration() : impl_(std::make_unique<Impl>()) {
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    logLine(std::string("vibration: no haptic support (") + SDL_GetError() + "); vibration does nothing");
    return;
  }
  impl_->subsystem = true;
  // Stops at the first device that opens, supports rumble and initialises it; one that opens but
  // fails a later test is closed before the next is tried.
  for (int i = 0; i < SDL_NumHaptics() && !impl_->haptic; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
      impl_->haptic = h;
    else if (h)
      SDL_HapticClose(h);
  }
  if (!impl_->haptic) logLine("vibration: no vibrator on this device; vibration does nothing");
}

SdlHapticVibration::~SdlHapticVibration() {
  // The device is closed before the subsystem it belongs to shuts down.
  if (impl_->haptic) SDL_HapticClose(impl_->haptic);
  if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool SdlHapticVibration::available() const { return impl_->haptic != nullptr; }

void SdlHapticVibration::vibrate(int64_t ms) {
  if (!impl_->haptic || ms < 1) return;
  // Capped at a minute, so 90,000 ms becomes 60,000; the cap also keeps a huge 64-bit value from
  // wrapping in the 32-bit cast.
  const auto length = static_cast<Uint32>(std::min<int64_t>(ms, 60'000));
  if (SDL_HapticRumblePlay(impl_->haptic, 1.0f, length) != 0)
    logLine(std::string("vibration: rumble failed: ") + SDL_GetError());
}

}  // namespace bd
