#pragma once
// Ref<T>: a weak reference to a scene object or component. It reads null once the target is destroyed.
#include <stdexcept>
#include <string>

#include "platform/core/handle.h"

namespace bd {

// Raised when game code follows a reference that is unset or whose target is gone; the frame loop
// reports it with the behaviour that did it and carries on with the next one.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), handle_(p ? p->handle() : Handle{}) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return (ptr_ && handles::alive(handle_)) ? ptr_ : nullptr; }
  T& operator*() const { return *checked(); }
  T* operator->() const { return checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { *this = Ref(); }

 private:
  T* checked() const {
    T* p = get();
    if (!p) throw MissingReference(ptr_ ? "reference to a destroyed object" : "reference not set");
    return p;
  }
  T* ptr_ = nullptr;
  Handle handle_{};
};

}  // namespace bd
