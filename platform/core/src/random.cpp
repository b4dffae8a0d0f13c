#include "platform/core/random.h"

#include <cstdint>

namespace bd {

int Random::range(int lo, int hi) {
  if (static_cast<int64_t>(hi) - lo <= 1) return lo;  // an empty or one-value range gives its lower bound
  std::uniform_int_distribution<int> d(lo, hi - 1);
  return d(engine_);
}

float Random::range(float lo, float hi) {
  if (hi <= lo) return lo;
  // Draw on a grid that reaches both ends exactly.
  std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
  const float u = static_cast<float>(d(engine_)) / static_cast<float>(1u << 24);
  return lo + (hi - lo) * u;
}

}  // namespace bd
