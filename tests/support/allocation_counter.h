#pragma once
// The allocations a piece of test or benchmark code makes, counted by the engine's allocator
// wrapper (platform/core/allocations.h); under AddressSanitizer nothing is counted.
#include "platform/core/allocations.h"

namespace bd::testing {

using bd::allocationsCounted;
using bd::allocationsSoFar;

// The allocations made since this counter was made.
class AllocationCounter {
 public:
  AllocationCounter() : start_(allocationsSoFar()) {}
  long count() const { return allocationsSoFar() - start_; }

 private:
  long start_;
};

}  // namespace bd::testing
