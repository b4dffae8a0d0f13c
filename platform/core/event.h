#pragma once
// Event<Args...>: subscribers by (object, member function), added and removed without allocating
// once the list has room; a handler may unsubscribe itself or others while the event is raised.
// A subscriber that is a scene object or component and was destroyed without unsubscribing is
// skipped and dropped; one added while the event is raised is first called at the next raise.
#include <cstddef>
#include <type_traits>
#include <vector>

#include "platform/core/handle.h"

namespace bd {

template <class... Args>
class Event {
 public:
  template <auto Method, class T>
  void add(T* object) {
    for (const Entry& e : entries_)
      if (e.object == object && e.call == &thunk<Method, T>) return;  // already subscribed
    entries_.push_back(Entry{object, &thunk<Method, T>, lifeOf(object)});
  }
  // Room for this many more listeners, for one that subscribes later in play.
  void reserveFor(size_t more) { entries_.reserve(entries_.size() + more); }
  template <auto Method, class T>
  void remove(T* object) {
    for (Entry& e : entries_)
      if (e.object == object && e.call == &thunk<Method, T>) e.object = nullptr;
    compactIfIdle();
  }
  // A handler that throws ends this raise; the event itself stays usable.
  void raise(Args... args) {
    Raising guard{this};
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      if (!entries_[i].object) continue;
      if (entries_[i].life != Handle{} && !handles::alive(entries_[i].life)) {
        entries_[i].object = nullptr;  // destroyed without unsubscribing
        continue;
      }
      entries_[i].call(entries_[i].object, args...);
    }
  }
  size_t size() const {
    size_t n = 0;
    for (const Entry& e : entries_) n += e.object != nullptr && (e.life == Handle{} || handles::alive(e.life));
    return n;
  }

 private:
  struct Raising {
    Event* event;
    explicit Raising(Event* e) : event(e) { ++event->raising_; }
    ~Raising() {
      --event->raising_;
      event->compactIfIdle();
    }
  };
  struct Entry {
    void* object;
    void (*call)(void*, Args...);
    Handle life;  // the subscriber's own handle; unset for one that is not a scene object
  };
  template <class T>
  static Handle lifeOf(T* object) {
    if constexpr (std::is_base_of_v<Object, T>)
      return object->handle();
    else
      return Handle{};
  }
  template <auto Method, class T>
  static void thunk(void* o, Args... args) {
    (static_cast<T*>(o)->*Method)(args...);
  }
  void compactIfIdle() {
    if (raising_) return;
    size_t out = 0;
    for (const Entry& e : entries_)
      if (e.object) entries_[out++] = e;
    entries_.resize(out);
  }
  std::vector<Entry> entries_;
  int raising_ = 0;
};

}  // namespace bd
