#pragma once
// Inside the Bullet binding: the entries of one kind (bodies, colliders, joints) that are not in
// the world. Spares are taken by any component that joins; an entry made ready for one component
// (ahead of time, or kept while it is switched off) waits for that one. Each comes with a map node,
// so joining and leaving move nodes between the maps instead of allocating them: a look or a
// ragdoll switched on in play allocates nothing.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/allocations.h"

namespace bd::bullet {

// Room for n in v, growing by doubling so that a list filled one at a time reallocates rarely.
template <class V>
void growTo(V& v, size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

// Buckets for n in the map, so that entering them never rehashes.
template <class Map>
void bucketsFor(Map& map, size_t n) {
  if (static_cast<float>(n) > static_cast<float>(map.bucket_count()) * map.max_load_factor()) map.reserve(2 * n);
}

// Single map nodes from runs kept for good, one free list per node type: a level's components all
// join in one frame, and each node would otherwise be an allocation of its own. Other requests
// (bucket arrays) and everything under AddressSanitizer, which should see every block, go to the
// heap as usual.
template <class T>
class RunAllocator {
 public:
  using value_type = T;
  RunAllocator() = default;
  template <class U>
  RunAllocator(const RunAllocator<U>&) {}

  T* allocate(size_t n) {
#if !defined(BD_ADDRESS_SANITIZER)
    if (n == 1) {
      Free*& free = freeList();
      if (!free) addRun(free);
      Free* f = free;
      free = f->next;
      return reinterpret_cast<T*>(f);
    }
#endif
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
#if !defined(BD_ADDRESS_SANITIZER)
    if (n == 1) {
      Free*& free = freeList();
      auto* f = reinterpret_cast<Free*>(p);
      f->next = free;
      free = f;
      return;
    }
#endif
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const RunAllocator<U>&) const {
    return true;
  }

 private:
  union Free {
    Free* next;
    alignas(T) std::byte place[sizeof(T)];
  };
  static constexpr size_t kRun = 64;
  // Plain data, so never destroyed: a map may still free a node while the process exits.
  static Free*& freeList() {
    static Free* free = nullptr;
    return free;
  }
  static void addRun(Free*& free) {
    Free* run = std::allocator<Free>().allocate(kRun);
    for (size_t i = kRun; i-- > 0;) {
      run[i].next = free;
      free = &run[i];
    }
  }
};

// Which entry a component has, for the entries of one kind.
template <class Key, class Entry>
using EntryMap = std::unordered_map<const Key*, Entry*, std::hash<const Key*>, std::equal_to<const Key*>,
                                    RunAllocator<std::pair<const Key* const, Entry*>>>;

// Entry must have a bool `ready` (made ready for its component) and a renew(Entry&) that makes it
// as new, keeping what it has room for. The store owns every entry it made; the live list only
// points at them, so that taking one out of the middle of it (a level going, a few hundred times
// in one frame) moves pointers rather than owners.
template <class Key, class Entry>
class EntryStore {
 public:
  using Map = EntryMap<Key, Entry>;
  using List = std::vector<Entry*>;

  // The entry for key, entered in live and added to list: the one made ready for it, or a spare.
  Entry& join(Map& live, List& list, const Key* key) {
    Entry* entry = nullptr;
    bool ready = false;
    if (auto node = ready_.extract(key)) {
      entry = take(readyOwned_, node.mapped());
      ready = true;
      live.insert(std::move(node));
    } else {
      entry = takeSpare();
      enter(live, key, entry);
    }
    renew(*entry);
    entry->ready = ready;
    list.push_back(entry);
    keepRoom(live, list);
    return *entry;
  }

  // Takes the entry at it out of live and list: kept for its component when it was made ready for
  // it, a spare otherwise.
  void leave(Map& live, List& list, typename Map::iterator it) {
    Entry* e = it->second;
    auto node = live.extract(it);
    if (e->ready) {
      ready_.insert(std::move(node));
      readyOwned_.push_back(take(list, e));
    } else {
      nodes_.push_back(std::move(node));
      spares_.push_back(take(list, e));
    }
  }

  // An entry waiting for key; one already live is kept for it once it leaves.
  Entry& makeReady(Map& live, List& list, const Key* key) {
    if (auto it = live.find(key); it != live.end()) {
      it->second->ready = true;
      return *it->second;
    }
    if (auto it = ready_.find(key); it != ready_.end()) return *it->second;
    Entry* entry = takeSpare();
    renew(*entry);
    entry->ready = true;
    if (nodes_.empty()) {
      ready_.emplace(key, entry);
    } else {
      auto node = std::move(nodes_.back());
      nodes_.pop_back();
      node.key() = key;
      node.mapped() = entry;
      ready_.insert(std::move(node));
    }
    readyOwned_.push_back(entry);
    keepRoom(live, list);
    return *entry;
  }

  // Every entry made ready becomes a spare again (its component may be gone).
  void dropReady() {
    while (!ready_.empty()) {
      auto node = ready_.extract(ready_.begin());
      spares_.push_back(take(readyOwned_, node.mapped()));
      nodes_.push_back(std::move(node));
    }
  }

 private:
  // Takes e out of the list, keeping the order of the rest (the world joins its entries in it).
  static Entry* take(List& from, Entry* e) {
    from.erase(std::find(from.begin(), from.end(), e));
    return e;
  }

  // A level's components join in one frame: entries are made a run at a time.
  static constexpr size_t kRun = 32;
  Entry* takeSpare() {
    if (spares_.empty()) {
      made_.push_back(std::make_unique<Entry[]>(kRun));
      growTo(spares_, made_.size() * kRun);
      for (size_t i = kRun; i-- > 0;) spares_.push_back(&made_.back()[i]);
    }
    Entry* e = spares_.back();
    spares_.pop_back();
    return e;
  }

  void enter(Map& live, const Key* key, Entry* e) {
    if (nodes_.empty()) {
      live.emplace(key, e);
      return;
    }
    auto node = std::move(nodes_.back());
    nodes_.pop_back();
    node.key() = key;
    node.mapped() = e;
    live.insert(std::move(node));
  }

  // Every entry is live, spare or ready; with room for all of them in each place, no list or map
  // grows as entries move between them.
  void keepRoom(Map& live, List& list) {
    const size_t all = made_.size() * kRun;
    growTo(list, all);
    growTo(spares_, all);
    growTo(nodes_, all);
    growTo(readyOwned_, all);
    bucketsFor(live, all);
    bucketsFor(ready_, all);
  }

  std::vector<std::unique_ptr<Entry[]>> made_;  // every entry, wherever it is, in runs
  List spares_;
  std::vector<typename Map::node_type> nodes_;
  Map ready_;
  List readyOwned_;
};

}  // namespace bd::bullet
