#pragma once
// The eight integers the game keeps between launches, all in the key-value store. A key never
// written reads 0. The three switches are "off" flags: 0 means on, any other value off.
#include <array>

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

// A switch is on while its stored off flag is 0 (or absent).
inline bool switchOn(KeyValueStore& store, const char* key) { return store.getInt(key) == 0; }
// A flip writes 1 when the stored value is 0 and 0 otherwise.
inline void flipSwitch(KeyValueStore& store, const char* key) { store.setInt(key, store.getInt(key) == 0 ? 1 : 0); }

}  // namespace bd::keys
