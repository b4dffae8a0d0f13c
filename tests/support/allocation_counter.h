#pragma once
// The allocations a piece of test or benchmark code makes, counted by the engine's allocator
// wrapper (platform/core/allocations.h); under AddressSanitizer nothing is counted.
#include "platform/core/allocations.h"
#include "platform/core/scene.h"

namespace bd::testing {

using bd::allocationsCounted;
using bd::allocationsSoFar;

// The allocations made since this counter was made.
class AllocationCounter {
 public:
  AllocationCounter() : start_(allocationsSoFar()) {}
  long count() const { return allocationsSoFar() - start_; }

 private:
  long start_;
};

// Builds a level's worth of plain objects, each with one component, as a level build would, so
// that the scene's own lists have grown as they have in play before a test counts allocations.
inline void buildLevelOfObjects(Scene& scene, size_t objects, const ComponentSpec& each) {
  Template level;
  level.path = "Level";
  level.root.children.resize(objects);
  for (TemplateNode& n : level.root.children) n.components.push_back(each);
  scene.instantiate(level);
}

}  // namespace bd::testing
