// The vibrate request every caller goes through: traced, then handed to the module.
#include "platform/input/vibration.h"

namespace bd {

void vibrate(Engine& engine, int64_t ms) {
  if (ms < 1) return;
  if (engine.trace().enabled()) engine.trace().record("vibrate", {{"ms", ms}});
  if (Vibration* v = engine.module<Vibration>()) v->vibrate(ms);
}

}  // namespace bd
