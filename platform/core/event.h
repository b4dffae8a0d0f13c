#pragma once
// Event<Args...>: subscribers by (object, member function), added and removed without allocating
// once the list has room; a handler may unsubscribe itself or others while the event is raised.
#include <cstddef>
#include <vector>

namespace bd {

template <class... Args>
class Event {
 public:
  template <auto Method, class T>
  void add(T* object) {
    remove<Method>(object);
    entries_.push_back(Entry{object, &thunk<Method, T>});
  }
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
    for (size_t i = 0; i < n; ++i)
      if (entries_[i].object) entries_[i].call(entries_[i].object, args...);
  }
  size_t size() const {
    size_t n = 0;
    for (const Entry& e : entries_) n += e.object != nullptr;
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
  };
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
