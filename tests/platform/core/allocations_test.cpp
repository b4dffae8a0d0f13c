// The allocation counter sees every way the program takes heap memory, so that a frame said to
// allocate nothing really does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "tests/support/allocation_counter.h"

namespace bd {
namespace {

struct Form {
  const char* name;
  std::function<void()> allocateAndFree;
};

TEST(AllocationCounter, CountsEveryFormOfAllocation) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted here";
  // volatile sizes keep the compiler from folding an allocation and its free away
  static volatile size_t bytes = 96;
  const Form forms[] = {
      {"malloc", [] { std::free(std::malloc(bytes)); }},
      {"calloc", [] { std::free(std::calloc(bytes, 2)); }},
      {"realloc", [] { std::free(std::realloc(nullptr, bytes)); }},
      {"new", [] { delete[] new char[bytes]; }},
      {"aligned new", [] { ::operator delete(::operator new(bytes, std::align_val_t{64}), std::align_val_t{64}); }},
      {"aligned_alloc", [] { std::free(std::aligned_alloc(64, bytes)); }},
      {"posix_memalign", [] {
         void* p = nullptr;
         ASSERT_EQ(posix_memalign(&p, 64, bytes), 0);
         std::free(p);
       }},
  };
  for (const Form& f : forms) {
    testing::AllocationCounter counter;
    f.allocateAndFree();
    EXPECT_EQ(counter.count(), 1) << f.name;
  }
}

}  // namespace
}  // namespace bd
