#include "platform/core/handle.h"

#include <vector>

namespace bd::handles {

namespace {
struct Table {
  std::vector<uint32_t> generations{0};  // slot 0 stays unused so a default handle is never alive
  std::vector<uint32_t> freeSlots;
};
Table& table() {
  static Table t;
  return t;
}
}  // namespace

Handle acquire() {
  Table& t = table();
  if (!t.freeSlots.empty()) {
    const uint32_t index = t.freeSlots.back();
    t.freeSlots.pop_back();
    return Handle{index, t.generations[index]};
  }
  t.generations.push_back(1);
  // Every slot may be free at once: room made now means releasing never allocates.
  if (t.freeSlots.capacity() < t.generations.capacity()) t.freeSlots.reserve(t.generations.capacity());
  return Handle{static_cast<uint32_t>(t.generations.size() - 1), 1};
}

void release(Handle h) {
  Table& t = table();
  if (!alive(h)) return;
  uint32_t& g = t.generations[h.index];
  g = (g == UINT32_MAX) ? 1 : g + 1;
  t.freeSlots.push_back(h.index);
}

bool alive(Handle h) {
  const Table& t = table();
  return h.generation != 0 && h.index < t.generations.size() && t.generations[h.index] == h.generation;
}

}  // namespace bd::handles
