#pragma once
// Room for many small lists made once and kept together (a template's objects and their lists):
// blocks taken from the heap a few at a time, each larger than the last up to a limit, and given
// out in order; nothing is freed alone, all of it goes together. What is made in it holds it
// through its allocator, so it lives as long as the last of them.
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace bd {

class Arena {
 public:
  // Each block four times the last, from firstBlock up to largestBlock.
  explicit Arena(size_t firstBlock = 2048, size_t largestBlock = 256 * 1024)
      : firstBlock_(firstBlock), nextBlock_(firstBlock), largestBlock_(largestBlock) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // A moved arena's pieces stay where they are; the one moved from is left empty.
  Arena(Arena&& o) noexcept;
  Arena& operator=(Arena&& o) noexcept;
  void* take(size_t bytes, size_t align);
  // Frees every piece at once.
  void clear();

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* at_ = nullptr;
  size_t left_ = 0;
  size_t firstBlock_;
  size_t nextBlock_;
  size_t largestBlock_;
};

// A container's allocator in an arena; made without one, the heap's. A copied container keeps to
// the arena of the one it copies, and a container assigned a copy keeps its own.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  ArenaAllocator() = default;
  explicit ArenaAllocator(std::shared_ptr<Arena> arena) : arena_(std::move(arena)) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& o) : arena_(o.arena()) {}

  T* allocate(size_t n) {
    if (!arena_) return std::allocator<T>().allocate(n);
    return static_cast<T*>(arena_->take(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (!arena_) std::allocator<T>().deallocate(p, n);
  }
  const std::shared_ptr<Arena>& arena() const { return arena_; }
  template <class U>
  bool operator==(const ArenaAllocator<U>& o) const {
    return arena_ == o.arena();
  }

 private:
  std::shared_ptr<Arena> arena_;
};

template <class T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;
using ArenaString = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;

}  // namespace bd
