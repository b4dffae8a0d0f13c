// Bullet's memory: the physics world makes and frees small blocks every step as pairs of shapes
// meet and part (pair caches, collision algorithms, contact lists). Blocks that are freed are kept
// on a list per size class and handed out again, so that a step allocates nothing once the world
// has seen its busiest moment; a class that runs dry gets a run of blocks in one allocation, since
// a level's colliders all join in one frame. Not used under AddressSanitizer, which should see
// every block.
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <atomic>

#include "platform/core/allocations.h"

// Under AddressSanitizer Bullet keeps its own allocator, so nothing of this file is built.
#if !defined(BD_ADDRESS_SANITIZER)
namespace bd::bullet {

namespace {

constexpr size_t kHeader = 16;  // keeps the block after it aligned as malloc's own
constexpr size_t kSmallest = 32;
constexpr int kClasses = 16;  // 32 bytes to 1 MiB; larger blocks go straight to the C library
constexpr int kUnpooled = kClasses;
constexpr size_t kRunBytes = 16 * 1024;  // a run of small blocks made at once

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  // One thread steps the world, so the lock is never contended, yet two would still be safe: a
  // flag costs a level's thousands of blocks far less than a mutex.
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  FreeBlock* free[kClasses] = {};
};

class PoolLock {
 public:
  explicit PoolLock(Pool& p) : p_(p) {
    while (p_.busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~PoolLock() { p_.busy.clear(std::memory_order_release); }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;

 private:
  Pool& p_;
};

Pool& pool() {
  static Pool p;
  return p;
}

int classFor(size_t bytes) {
  int c = 0;
  size_t size = kSmallest;
  while (size < bytes && c < kClasses) {
    size <<= 1;
    ++c;
  }
  return c;
}

// Puts `count` blocks of class c, made in one allocation, on its list (its lock held).
void addRun(Pool& p, int c, size_t count) {
  const size_t size = kSmallest << c;
  auto* run = static_cast<char*>(std::malloc(size * count));
  if (!run) return;
  for (size_t i = 0; i < count; ++i) {
    auto* f = reinterpret_cast<FreeBlock*>(run + i * size);
    f->next = p.free[c];
    p.free[c] = f;
  }
}

size_t runOf(int c) { return std::max<size_t>(1, kRunBytes / (kSmallest << c)); }

void* take(size_t size) {
  const size_t bytes = size + kHeader;
  const int c = classFor(bytes);
  void* block = nullptr;
  if (c == kUnpooled) {
    block = std::malloc(bytes);
  } else {
    Pool& p = pool();
    const PoolLock lock(p);
    if (!p.free[c]) addRun(p, c, runOf(c));
    if (FreeBlock* f = p.free[c]) {
      p.free[c] = f->next;
      block = f;
    }
  }
  if (!block) return nullptr;
  *static_cast<int*>(block) = c;
  return static_cast<char*>(block) + kHeader;
}

void give(void* memory) {
  if (!memory) return;
  void* block = static_cast<char*>(memory) - kHeader;
  const int c = *static_cast<int*>(block);
  if (c == kUnpooled) {
    std::free(block);
    return;
  }
  Pool& p = pool();
  const PoolLock lock(p);
  auto* f = static_cast<FreeBlock*>(block);
  f->next = p.free[c];
  p.free[c] = f;
}

// Blocks on the lists from the start, so that the first pairs of a level (each kind of shape
// meeting another for the first time, a ragdoll waking) find their blocks already made.
void fillLists() {
  Pool& p = pool();
  const PoolLock lock(p);
  for (int c = 0; c < kClasses; ++c) {
    const size_t size = kSmallest << c;
    const size_t blocks = size <= 256 ? 1024 : size <= 1024 ? 256 : size <= 4096 ? 64 : size <= 65536 ? 16 : 0;
    for (size_t made = 0; made < blocks; made += runOf(c)) addRun(p, c, std::min(runOf(c), blocks - made));
  }
}

// Before main, so before Bullet has made any block: every block it frees came from take().
[[maybe_unused]] const bool installed = [] {
  fillLists();
  btAlignedAllocSetCustom(&take, &give);
  return true;
}();

}  // namespace

}  // namespace bd::bullet
#endif
