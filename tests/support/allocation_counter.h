#pragma once
// Counts the program's allocations, for tests and benchmarks that a steady frame or operation
// allocates nothing. The counting operator new is linked into every test and benchmark program
// (allocation_counter.cpp). AddressSanitizer brings an allocator of its own that a
// replacement would mix with, so there nothing is counted and allocationsCounted() is false.
namespace bd::testing {

constexpr bool allocationsCounted() {
#ifdef __SANITIZE_ADDRESS__
  return false;
#else
  return true;
#endif
}

// Every allocation made through operator new since the program started.
long allocationsSoFar();

// The allocations made since this counter was made.
class AllocationCounter {
 public:
  AllocationCounter() : start_(allocationsSoFar()) {}
  long count() const { return allocationsSoFar() - start_; }

 private:
  long start_;
};

}  // namespace bd::testing
