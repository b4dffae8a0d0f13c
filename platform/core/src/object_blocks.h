#pragma once
// Inside the scene: the blocks an instance's objects are built in. A level is one instance of
// some thousands of objects, and making each object and its two lists on its own was most of the
// allocations of a level's build and of the frees when it goes.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/scene.h"

namespace bd {

// Memory holding some of an instance's objects, each followed by the room for its lists. It goes
// with the last of its objects, whichever that is and whenever it goes.
struct ObjectBlock {
  size_t live = 0;   // objects built in it and not yet ended
  size_t bytes = 0;  // the whole block, this header included
};

// What one object takes in its block: itself, its two lists and the components built there.
struct ObjectPlaceSize {
  size_t components = 0;  // made, in the block or not
  size_t bytes = 0;
};

// Hands out the places of an instance's objects in creation order, block after block, the blocks
// sized from the template up front.
class ObjectBlocks {
 public:
  // Each object's size is measured once, in the order take() is called (each node, then its
  // children): the sizes go at the end of `sizes`, a list builds nested in one another share, and
  // are dropped with this.
  ObjectBlocks(const TemplateNode& root, std::vector<ObjectPlaceSize>& sizes);
  // The places of an instance measured before (measure()), which take() reads as they stand.
  ObjectBlocks(const std::vector<ObjectPlaceSize>& measured, size_t bytes);
  ~ObjectBlocks();
  // Appends each object's size below root, in take()'s order, to `sizes`; the bytes of them all.
  static size_t measure(const TemplateNode& root, std::vector<ObjectPlaceSize>& sizes);
  ObjectBlocks(const ObjectBlocks&) = delete;
  ObjectBlocks& operator=(const ObjectBlocks&) = delete;
  struct Place {
    ObjectBlock* block;
    void* object;
    ComponentPtr* components;
    size_t componentRoom;
    Transform** children;
    size_t childRoom;
    char* componentPlaces;  // where the components built in the block go, one after the other
  };
  // The next object's place (inline: a level takes thousands).
  Place take(const TemplateNode& node) {
    const auto [components, bytes] = (*sizes_)[nextSize_++];
    if (static_cast<size_t>(end_ - next_) < bytes) startBlock(bytes);
    Place place{block_, next_, nullptr, components, nullptr, node.children.size(), nullptr};
    char* at = next_ + rounded(sizeof(GameObject));
    place.components = reinterpret_cast<ComponentPtr*>(at);
    at += rounded(components * sizeof(ComponentPtr));
    place.children = reinterpret_cast<Transform**>(at);
    at += rounded(node.children.size() * sizeof(Transform*));
    place.componentPlaces = at;
    next_ += bytes;
    left_ -= std::min(left_, bytes);
    ++block_->live;
    return place;
  }
  // Whether the component this template entry describes is built in the block, at the next of its
  // object's component places; a type needing more than the blocks' alignment gets its own allocation.
  static bool placed(const ComponentSpec& spec) {
    return spec.placement.construct && spec.placement.size > 0 && spec.placement.align <= kAlign;
  }
  // Builds it there: the room it takes is placedRoom(spec).
  static Component& build(const ComponentSpec& spec, char* at);
  static size_t placedRoom(const ComponentSpec& spec) { return rounded(spec.placement.size); }

  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t rounded(size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

 private:
  void startBlock(size_t bytes);  // the next object does not fit in what is left of the block
  const std::vector<ObjectPlaceSize>* sizes_;
  std::vector<ObjectPlaceSize>* appended_;  // the list this measured into, trimmed back at the end
  size_t firstSize_;
  size_t nextSize_;
  size_t left_ = 0;  // bytes the instance's objects not yet placed take
  bool large_ = false;  // more than a block
  ObjectBlock* block_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Keeps this many full blocks ready and touched (never fewer than asked before), for the next
// instance of a level's size; blocks freed later refill them.
void keepObjectBlocks(size_t count);

}  // namespace bd
