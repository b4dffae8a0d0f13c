#pragma once
// The eight integers the game keeps between launches, all in the key-value store. A key never
// written reads 0. The three switches are "off" flags: 0 means on, any other value off.
#include <array>
#include <cstdint>

#include "platform/services/store.h"

namespace bd::keys {

inline constexpr const char* Level = "Level";          // template to build next, zero-based (0..20; 21 until the wrap)
inline constexpr const char* Stage = "Stage";          // levels passed; the label shows Stage + 1
inline constexpr const char* Accept = "accept";        // 1 once the privacy consent is given
inline constexpr const char* RateUs = "RateUs";        // 1 once the player chose to rate the game
inline constexpr const char* Sound = "Sound";          // effects off flag
inline constexpr const char* Music = "Music";          // music off flag
inline constexpr const char* Vibrate = "Vibrate";      // vibration off flag
inline constexpr const char* CoinBarUp = "CoinBarUp";  // banked coin total

inline constexpr std::array<const char*, 8> all = {Level, Stage, Accept, RateUs, Sound, Music, Vibrate, CoinBarUp};

inline constexpr int LevelTemplates = 21;  // "Levels/Level 1" .. "Levels/Level 21", stored as 0..20
inline constexpr int LevelCycleStart = 5;  // past the last template, play goes on from the sixth

// The template a stored Level builds: below 0 the first; past the last, where the level cycle
// would have wrapped to.
int levelInCycle(int stored);

// The value of a counter (Level, Stage, CoinBarUp) read as the nearest sound one: a damaged value
// is written back mended, with one log line. Level's own wrap at 21 is not damage and is not logged.
int readCounter(KeyValueStore& store, const char* key);

// a + b held at the ends of the int range: counters stop at 2^31-1 instead of turning negative.
int saturatingAdd(int a, int64_t b);

// A switch is on while its stored off flag is 0 (or absent).
inline bool switchOn(KeyValueStore& store, const char* key) { return store.getInt(key) == 0; }
// A flip writes 1 when the stored value is 0 and 0 otherwise.
inline void flipSwitch(KeyValueStore& store, const char* key) { store.setInt(key, store.getInt(key) == 0 ? 1 : 0); }

}  // namespace bd::keys
