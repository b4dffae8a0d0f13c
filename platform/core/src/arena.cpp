#include "platform/core/arena.h"

#include <algorithm>
#include <cstdint>

namespace bd {

namespace {
// Each block four times the last, up to this: a level's thousands of objects take a handful.
constexpr size_t kLargestBlock = 256 * 1024;
}  // namespace

void* Arena::take(size_t bytes, size_t align) {
  const size_t skip = (align - reinterpret_cast<uintptr_t>(at_) % align) % align;
  if (!at_ || skip + bytes > left_) {
    // A piece larger than a block gets a block of its own size.
    const size_t size = std::max(nextBlock_, bytes + align);
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));  // not cleared: every piece is made over
    nextBlock_ = std::min(nextBlock_ * 4, kLargestBlock);
    at_ = blocks_.back().get();
    left_ = size;
    return take(bytes, align);
  }
  std::byte* piece = at_ + skip;
  at_ = piece + bytes;
  left_ -= skip + bytes;
  return piece;
}

}  // namespace bd
