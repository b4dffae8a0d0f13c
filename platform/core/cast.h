#pragma once
// A dynamic_cast that remembers which dynamic types failed it. Scans over the scene ask the same
// question of thousands of objects of a few dozen types, and a failing dynamic_cast walks the
// class tree every time; a known failure is one compare.
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace bd {

namespace detail {
template <class T>
struct KnownNotA {
  static bool has(const std::type_info& type) { return slots[slot(type)] == &type; }
  static void add(const std::type_info& type) { slots[slot(type)] = &type; }

 private:
  static constexpr size_t kSlots = 64;
  static size_t slot(const std::type_info& type) { return (reinterpret_cast<uintptr_t>(&type) >> 4) % kSlots; }
  static inline const std::type_info* slots[kSlots] = {};  // a slot forgets its type when another lands on it
};
}  // namespace detail

template <class T, class From>
T* castOrNull(From& object) {
  const std::type_info& type = typeid(object);
  if (detail::KnownNotA<T>::has(type)) return nullptr;
  T* t = dynamic_cast<T*>(&object);
  if (!t) detail::KnownNotA<T>::add(type);
  return t;
}

}  // namespace bd
