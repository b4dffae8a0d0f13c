#pragma once
// Counts the program's allocations while an AllocationCounter lives (one at a time), for tests that
// a steady frame or operation allocates nothing. The counting operator new is linked into every
// test program (allocation_counter.cpp). AddressSanitizer brings an allocator of its own that a
// replacement would mix with, so there nothing is counted and allocationsCounted() is false.
namespace bd::testing {

constexpr bool allocationsCounted() {
#ifdef __SANITIZE_ADDRESS__
  return false;
#else
  return true;
#endif
}

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  long count() const;
};

}  // namespace bd::testing
