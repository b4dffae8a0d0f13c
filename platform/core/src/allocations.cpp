#include <atomic>
#include <cstdlib>

#include "platform/core/allocations.h"

namespace {
constinit std::atomic<long> gAllocations{0};
}  // namespace

namespace bd {
long allocationsSoFar() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace bd

#if !defined(BD_ADDRESS_SANITIZER) && defined(__GLIBC__)
// The program's own malloc family: count, then hand over to the C library's allocator, so free and
// everything else stay the library's. Every operator new of the standard library comes here too.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);

void* malloc(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
}
#endif
