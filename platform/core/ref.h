#pragma once
// Ref<T>: a weak reference to a scene object or component. It reads null once the target is destroyed.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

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

// A callback bound to the lifetime of `owner`: it calls fn (a callable, or a member function of
// owner) while owner lives and does nothing once owner is gone. For engine and service callbacks
// that may fire after the object that asked for them was destroyed.
template <class T, class Fn>
auto whileAlive(T& owner, Fn fn) {
  if constexpr (std::is_member_function_pointer_v<Fn>)
    return [object = &owner, handle = owner.handle(), fn](auto&&... args) {
      if (handles::alive(handle)) (object->*fn)(std::forward<decltype(args)>(args)...);
    };
  else
    return [handle = owner.handle(), fn = std::move(fn)](auto&&... args) mutable {
      if (handles::alive(handle)) fn(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace bd
