#pragma once
// Inside the scene: the blocks an instance's objects are built in. A level is one instance of
// some thousands of objects, and making each object and its two lists on its own was most of the
// allocations of a level's build and of the frees when it goes.
#include <cstddef>
#include <memory>

#include "platform/core/scene.h"

namespace bd {

// Memory holding some of an instance's objects, each followed by the room for its lists. It goes
// with the last of its objects, whichever that is and whenever it goes.
struct ObjectBlock {
  size_t live = 0;   // objects built in it and not yet ended
  size_t bytes = 0;  // the whole block, this header included
};

// Hands out the places of an instance's objects in creation order, block after block, the blocks
// sized from the template up front.
class ObjectBlocks {
 public:
  explicit ObjectBlocks(const TemplateNode& root);
  struct Place {
    ObjectBlock* block;
    void* object;
    std::unique_ptr<Component>* components;
    size_t componentRoom;
    Transform** children;
    size_t childRoom;
  };
  Place take(const TemplateNode& node);

 private:
  size_t left_;  // bytes the instance's objects not yet placed take
  ObjectBlock* block_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace bd
