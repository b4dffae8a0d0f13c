#pragma once
// Counts the process's heap allocations (every malloc, calloc and realloc, and so every
// operator new), so that a frame's stats, a test or a benchmark can say what a piece of work
// allocated. Where the C library's allocator cannot be wrapped (AddressSanitizer brings its own,
// other C libraries name theirs differently) nothing is counted and allocationsCounted() is false.
#include <cstddef>  // brings the C library's own macros

// Set where AddressSanitizer is built in: GCC says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define BD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BD_ADDRESS_SANITIZER 1
#endif
#endif

namespace bd {

constexpr bool allocationsCounted() {
#if defined(BD_ADDRESS_SANITIZER) || !defined(__GLIBC__)
  return false;
#else
  return true;
#endif
}

// Every allocation made since the process started (0 where nothing is counted).
long allocationsSoFar();

}  // namespace bd
