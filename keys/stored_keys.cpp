/*
 * Turns stored counters into values the game can use, repairing the store on reading, so a read
 * here may also write.
 */
#include "keys/stored_keys.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/core/log.h"

namespace bd::keys {

int levelInCycle(int stored) {
  if (stored < 0) return 0;
  if (stored < LevelTemplates) return stored;
  // The cycle spans 16 templates: 21 gives 5 + 0 = 5, 36 gives 20, and 37 gives 5 again.
  return LevelCycleStart + (stored - LevelTemplates) % (LevelTemplates - LevelCycleStart);
}

int readCounter(KeyValueStore& store, const char* key) {
  const int stored = store.getInt(key);
  const bool level = std::strcmp(key, Level) == 0;
  const int sound = level ? levelInCycle(stored) : (stored < 0 ? 0 : stored);
  if (sound == stored) return stored;
  if (!level || stored != LevelTemplates)
    logLine(std::string("store: \"") + key + "\" holds " + std::to_string(stored) + ", out of its range; it reads as " + std::to_string(sound));
  // Once mended, the next read takes the early return above.
  store.setInt(key, sound);
  return sound;
}

int saturatingAdd(int a, int64_t b) {
  // b's type widens the addition to 64 bits, so two ints cannot overflow before the clamping.
  const int64_t sum = a + b;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

}  // namespace bd::keys
