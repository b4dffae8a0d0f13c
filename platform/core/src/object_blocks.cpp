#include "platform/core/src/object_blocks.h"

#include <algorithm>
#include <new>
#include <array>
#include <vector>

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
// Full blocks kept, already touched, for the next instance of a level's size: it is built while
// the old one still lives, and fresh pages would be faulted in during its build frame.
struct KeptBlocks {
  std::vector<ObjectBlock*> blocks;
  size_t wanted = 0;
};
// Never destroyed: an object may still end while the process exits.
KeptBlocks& kept() {
  static KeptBlocks& k = *new KeptBlocks;
  return k;
}

ObjectBlock* newBlock(size_t size) {
  KeptBlocks& k = kept();
  if (size == kBlockBytes && !k.blocks.empty()) {
    ObjectBlock* block = k.blocks.back();
    k.blocks.pop_back();
    return block;
  }
  return ::new (::operator new(kHeader + size)) ObjectBlock{0, kHeader + size};
}
}  // namespace

void keepObjectBlocks([[maybe_unused]] size_t count) {
#if !defined(BD_ADDRESS_SANITIZER)  // the sanitizer should see every block come and go
  KeptBlocks& k = kept();
  k.wanted = std::max(k.wanted, count);
  if (k.blocks.capacity() < k.wanted) k.blocks.reserve(k.wanted);
  while (k.blocks.size() < k.wanted) {
    char* memory = static_cast<char*>(::operator new(kHeader + kBlockBytes));
    // One write a page brings the page in now, in a frame with time to spare.
    for (size_t at = 0; at < kHeader + kBlockBytes; at += 4096) memory[at] = 0;
    k.blocks.push_back(::new (memory) ObjectBlock{0, kHeader + kBlockBytes});
  }
#endif
}

ObjectBlocks::ObjectBlocks(const TemplateNode& root) : left_(treeBytes(root)) {}

ObjectBlocks::Place ObjectBlocks::take(const TemplateNode& node) {
  const size_t components = componentsMade(node);
  const size_t bytes = placeBytes(node);
  if (static_cast<size_t>(end_ - next_) < bytes) {
    const size_t size = std::max(bytes, std::min(left_, kBlockBytes));
    block_ = newBlock(size);
    next_ = reinterpret_cast<char*>(block_) + kHeader;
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

void Scene::keepRoomFor(GameObject& instance) {
  const size_t first = subtreeScratch_.size();
  collectSubtree(instance, subtreeScratch_);
  // The full blocks the instance's objects sit in, each counted once.
  std::array<const ObjectBlock*, 64> seen{};
  size_t blocks = 0;
  for (size_t i = first; i < subtreeScratch_.size() && blocks < seen.size(); ++i) {
    const ObjectBlock* b = subtreeScratch_[i]->block_;
    if (!b || b->bytes != kHeader + kBlockBytes) continue;
    if (std::find(seen.begin(), seen.begin() + static_cast<long>(blocks), b) == seen.begin() + static_cast<long>(blocks))
      seen[blocks++] = b;
  }
  subtreeScratch_.resize(first);
  keepObjectBlocks(blocks);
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
    KeptBlocks& k = kept();
    if (block->bytes == kHeader + kBlockBytes && k.blocks.size() < k.wanted) {
      k.blocks.push_back(block);
      return;
    }
    block->~ObjectBlock();
    ::operator delete(static_cast<void*>(block));
  }
}

}  // namespace bd
