#pragma once
// The game's one seedable random generator. Integer ranges exclude the upper bound (150..250 gives
// 150 to 249); float ranges include both bounds.
#include <cstdint>
#include <random>

namespace bd {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eedu) : engine_(seed) {}
  void seed(uint64_t s) { engine_.seed(s); }
  int range(int minInclusive, int maxExclusive);
  float range(float minInclusive, float maxInclusive);

 private:
  std::mt19937_64 engine_;
};

}  // namespace bd
