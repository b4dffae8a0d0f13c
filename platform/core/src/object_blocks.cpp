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
constexpr size_t rounded(size_t bytes) { return ObjectBlocks::rounded(bytes); }
constexpr size_t kHeader = rounded(sizeof(ObjectBlock));
// Blocks stay well under the C library's threshold for pages of their own, which would be mapped
// and faulted in afresh for every level.
constexpr size_t kBlockBytes = 64 * 1024;

// Under AddressSanitizer an ended object's or component's place is marked, so that touching it is
// caught while the rest of its block lives on.
void markEnded([[maybe_unused]] void* place, [[maybe_unused]] size_t bytes) {
#if defined(BD_ADDRESS_SANITIZER)
  ASAN_POISON_MEMORY_REGION(place, bytes);
#endif
}
void unmarkBlock([[maybe_unused]] ObjectBlock* block, [[maybe_unused]] size_t bytes) {
#if defined(BD_ADDRESS_SANITIZER)
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
}

ObjectPlaceSize placeSize(const TemplateNode& node) {
  ObjectPlaceSize size;
  size_t placedBytes = 0;
  for (const ComponentSpec& spec : node.components) {
    if (!spec.create) continue;
    ++size.components;
    if (ObjectBlocks::placed(spec)) placedBytes += ObjectBlocks::placedRoom(spec);
  }
  size.bytes = rounded(sizeof(GameObject)) + rounded(size.components * sizeof(ComponentPtr)) +
               rounded(node.children.size() * sizeof(Transform*)) + placedBytes;
  return size;
}

size_t measureTree(const TemplateNode& node, std::vector<ObjectPlaceSize>& sizes) {
  sizes.push_back(placeSize(node));
  size_t bytes = sizes.back().bytes;
  for (const TemplateNode& child : node.children) bytes += measureTree(child, sizes);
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

// A large instance's last, partly filled block is a kept one too: the next level's would
// otherwise be fresh memory.
ObjectBlock* newBlock(size_t size, bool largeInstance) {
  KeptBlocks& k = kept();
  if (!k.blocks.empty() && (size == kBlockBytes || (largeInstance && size < kBlockBytes))) {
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

ObjectBlocks::ObjectBlocks(const TemplateNode& root, std::vector<ObjectPlaceSize>& sizes)
    : sizes_(&sizes), appended_(&sizes), firstSize_(sizes.size()), nextSize_(sizes.size()) {
  left_ = measureTree(root, sizes);
  large_ = left_ > kBlockBytes;
}

ObjectBlocks::ObjectBlocks(const std::vector<ObjectPlaceSize>& measured, size_t bytes)
    : sizes_(&measured), appended_(nullptr), firstSize_(0), nextSize_(0), left_(bytes), large_(bytes > kBlockBytes) {}

ObjectBlocks::~ObjectBlocks() {
  if (appended_) appended_->resize(firstSize_);
}

size_t ObjectBlocks::measure(const TemplateNode& root, std::vector<ObjectPlaceSize>& sizes) { return measureTree(root, sizes); }

namespace {
size_t nodesIn(const TemplateNode& node) {
  size_t count = 1;
  for (const TemplateNode& child : node.children) count += nodesIn(child);
  return count;
}
}  // namespace

void Scene::measureAhead(TemplatePtr t) {
  if (t == measuredAhead_) return;
  aheadSizes_.clear();
  aheadBytes_ = 0;
  if (t) {
    aheadSizes_.reserve(nodesIn(t->root));  // one allocation, not one for each doubling
    aheadBytes_ = ObjectBlocks::measure(t->root, aheadSizes_);
  }
  measuredAhead_ = std::move(t);
}

Component& ObjectBlocks::build(const ComponentSpec& spec, char* at) {
  Component& c = *spec.placement.construct(at);
  c.placedBytes_ = static_cast<uint32_t>(placedRoom(spec));
  return c;
}

void ObjectBlocks::startBlock(size_t bytes) {
  const size_t size = std::max(bytes, std::min(left_, kBlockBytes));
  block_ = newBlock(size, large_);
  next_ = reinterpret_cast<char*>(block_) + kHeader;
  end_ = next_ + size;
}

void Scene::keepRoomFor(GameObject& instance) {
  const size_t first = subtreeScratch_.size();
  collectSubtree(instance, subtreeScratch_);
  // The blocks the instance's objects sit in, each counted once: the next instance of its size
  // takes as many, its last one a kept one too.
  std::array<const ObjectBlock*, 64> seen{};
  size_t blocks = 0;
  size_t components = 0;
  size_t behaviours = 0;
  for (size_t i = first; i < subtreeScratch_.size(); ++i) {
    const GameObject& o = *subtreeScratch_[i];
    components += o.components_.size();
    for (const ComponentPtr& c : o.components_) behaviours += c->behaviour_;
    const ObjectBlock* b = o.block_;
    if (!b || b->bytes > kHeader + kBlockBytes || blocks == seen.size()) continue;
    if (std::find(seen.begin(), seen.begin() + static_cast<long>(blocks), b) == seen.begin() + static_cast<long>(blocks))
      seen[blocks++] = b;
  }
  const size_t objects = subtreeScratch_.size() - first;
  subtreeScratch_.resize(first);
  keepObjectBlocks(blocks);
  reserveListsFor(objects, components, behaviours);
}

void ComponentDeleter::operator()(Component* c) const {
  const size_t placedBytes = c->placedBytes_;
  if (!placedBytes) {
    delete c;
    return;
  }
  // Its memory is its object's block's, and goes with that block.
  c->~Component();
  markEnded(c, placedBytes);
}

void ObjectDeleter::operator()(GameObject* o) const {
  ObjectBlock* block = o->block_;
  if (!block) {
    delete o;
    return;
  }
  o->~GameObject();
  markEnded(o, sizeof(GameObject));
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
