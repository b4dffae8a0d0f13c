/*
 * Hands out memory by moving a pointer through blocks that grow fourfold up to a limit; a piece
 * lives until its block goes, in clear or move assignment.
 */
#include "platform/core/arena.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace bd {

// The blocks themselves stay put, so pieces already given out remain valid under the new arena.
Arena::Arena(Arena&& o) noexcept
    : blocks_(std::exchange(o.blocks_, {})),
      at_(std::exchange(o.at_, nullptr)),
      left_(std::exchange(o.left_, 0)),
      firstBlock_(o.firstBlock_),
      nextBlock_(std::exchange(o.nextBlock_, o.firstBlock_)),
      largestBlock_(o.largestBlock_) {}

Arena& Arena::operator=(Arena&& o) noexcept {
  if (this == &o) return *this;
  blocks_ = std::exchange(o.blocks_, {});
  at_ = std::exchange(o.at_, nullptr);
  left_ = std::exchange(o.left_, 0);
  firstBlock_ = o.firstBlock_;
  nextBlock_ = std::exchange(o.nextBlock_, o.firstBlock_);
  largestBlock_ = o.largestBlock_;
  return *this;
}

void* Arena::take(size_t bytes, size_t align) {
  // At address 13 with align 8, skip is 3; the outer modulo makes it 0 when already aligned.
  const size_t skip = (align - reinterpret_cast<uintptr_t>(at_) % align) % align;
  if (!at_ || skip + bytes > left_) {
    // A piece larger than a block gets a block of its own size.
    const size_t size = std::max(nextBlock_, bytes + align);
    if (blocks_.empty()) blocks_.reserve(16);
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));  // not cleared: every piece is made over
    nextBlock_ = std::min(nextBlock_ * 4, largestBlock_);
    at_ = blocks_.back().get();
    left_ = size;
    // Fits this time, since skip is below align; the old block's remainder stays unused.
    return take(bytes, align);
  }
  std::byte* piece = at_ + skip;
  at_ = piece + bytes;
  left_ -= skip + bytes;
  return piece;
}

// Runs no destructors for what the pieces held.
void Arena::clear() {
  blocks_.clear();
  at_ = nullptr;
  left_ = 0;
  nextBlock_ = firstBlock_;
}

}  // namespace bd
