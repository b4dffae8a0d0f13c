#include "platform/core/handle.h"

#include <algorithm>
#include <vector>

namespace bd::handles {

namespace {
// At namespace scope, so that the checks every Ref makes need no guard of a first use (where the
// library's vector can be made at compile time it is; elsewhere it is made before main). Slot 0
// is taken by the first acquire and never handed out, so a default handle is never alive.
struct Table {
  std::vector<uint32_t> generations;
  std::vector<uint32_t> freeSlots;
};
Table table;
}  // namespace

Handle acquire() {
  Table& t = table;
  if (!t.freeSlots.empty()) {
    const uint32_t index = t.freeSlots.back();
    t.freeSlots.pop_back();
    return Handle{index, t.generations[index]};
  }
  if (t.generations.empty()) t.generations.push_back(0);
  t.generations.push_back(1);
  // Every slot may be free at once: room made now means releasing never allocates.
  if (t.freeSlots.capacity() < t.generations.capacity()) t.freeSlots.reserve(t.generations.capacity());
  return Handle{static_cast<uint32_t>(t.generations.size() - 1), 1};
}

void reserve(size_t count) {
  Table& t = table;
  if (count <= t.freeSlots.size()) return;
  const size_t wanted = std::max<size_t>(t.generations.size(), 1) + count - t.freeSlots.size();
  if (t.generations.capacity() < wanted) t.generations.reserve(wanted);
  if (t.freeSlots.capacity() < t.generations.capacity()) t.freeSlots.reserve(t.generations.capacity());
}

void release(Handle h) {
  Table& t = table;
  if (!alive(h)) return;
  uint32_t& g = t.generations[h.index];
  g = (g == UINT32_MAX) ? 1 : g + 1;
  t.freeSlots.push_back(h.index);
}

bool alive(Handle h) {
  const Table& t = table;
  return h.generation != 0 && h.index < t.generations.size() && t.generations[h.index] == h.generation;
}

}  // namespace bd::handles
