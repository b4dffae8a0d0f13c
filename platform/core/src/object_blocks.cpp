#include "platform/core/src/object_blocks.h"

#include <algorithm>
#include <new>

#include "platform/core/allocations.h"

#if defined(BD_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace bd {

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t rounded(size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }
constexpr size_t kHeader = rounded(sizeof(ObjectBlock));
// Blocks stay well under the C library's threshold for pages of their own, which would be mapped
// and faulted in afresh for every level.
constexpr size_t kBlockBytes = 64 * 1024;

// Under AddressSanitizer an ended object's place is marked, so that touching it is caught while
// the rest of its block lives on.
void markEnded([[maybe_unused]] GameObject* o) {
#if defined(BD_ADDRESS_SANITIZER)
  ASAN_POISON_MEMORY_REGION(o, sizeof(GameObject));
#endif
}
void unmarkBlock([[maybe_unused]] ObjectBlock* block, [[maybe_unused]] size_t bytes) {
#if defined(BD_ADDRESS_SANITIZER)
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
}

size_t componentsMade(const TemplateNode& node) {
  size_t made = 0;
  for (const ComponentSpec& spec : node.components)
    if (spec.create) ++made;
  return made;
}

size_t placeBytes(const TemplateNode& node) {
  return rounded(sizeof(GameObject)) + rounded(componentsMade(node) * sizeof(std::unique_ptr<Component>)) +
         rounded(node.children.size() * sizeof(Transform*));
}

size_t treeBytes(const TemplateNode& node) {
  size_t bytes = placeBytes(node);
  for (const TemplateNode& child : node.children) bytes += treeBytes(child);
  return bytes;
}
}  // namespace

ObjectBlocks::ObjectBlocks(const TemplateNode& root) : left_(treeBytes(root)) {}

ObjectBlocks::Place ObjectBlocks::take(const TemplateNode& node) {
  const size_t components = componentsMade(node);
  const size_t bytes = placeBytes(node);
  if (static_cast<size_t>(end_ - next_) < bytes) {
    const size_t size = std::max(bytes, std::min(left_, kBlockBytes));
    char* memory = static_cast<char*>(::operator new(kHeader + size));
    block_ = ::new (memory) ObjectBlock{0, kHeader + size};
    next_ = memory + kHeader;
    end_ = next_ + size;
  }
  Place place{block_, next_, nullptr, components, nullptr, node.children.size()};
  char* at = next_ + rounded(sizeof(GameObject));
  place.components = reinterpret_cast<std::unique_ptr<Component>*>(at);
  at += rounded(components * sizeof(std::unique_ptr<Component>));
  place.children = reinterpret_cast<Transform**>(at);
  next_ += bytes;
  left_ -= std::min(left_, bytes);
  ++block_->live;
  return place;
}

void ObjectDeleter::operator()(GameObject* o) const {
  ObjectBlock* block = o->block_;
  if (!block) {
    delete o;
    return;
  }
  o->~GameObject();
  markEnded(o);
  if (--block->live == 0) {
    unmarkBlock(block, block->bytes);
    block->~ObjectBlock();
    ::operator delete(static_cast<void*>(block));
  }
}

}  // namespace bd
