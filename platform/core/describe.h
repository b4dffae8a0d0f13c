#pragma once
// Component descriptions: each component type lists its fields (with the names content files use)
// and its bindable operations once, in a static describe(). Loading, validation, button bindings
// and dumps all read this one list.
//
//   class Player : public Behaviour {
//     BD_COMPONENT(Player)
//    public:
//     static void describe(Describer<Player>& d) {
//       d.field("speed", &Player::speed).field("child", &Player::child).op("NextLevel", &Player::NextLevel);
//     }
//   };
//   BD_REGISTER(Player)   // in the .cpp
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace bd {

class Material;
class AudioClip;
class Sprite;
using MaterialPtr = std::shared_ptr<Material>;
using AudioClipPtr = std::shared_ptr<AudioClip>;
using SpritePtr = std::shared_ptr<Sprite>;

enum class FieldKind { Bool, Int, Float, String, Vec3, Color, Rotation, Enum, Object, Transform, Component, Template, Material, AudioClip, Sprite };
const char* fieldKindName(FieldKind k);

// One field value as content gives it, with references already resolved to instance objects.
struct FieldValue {
  using Scalar = std::variant<std::monostate, bool, int, float, std::string, Vec3, Color, Quat, GameObject*, TemplatePtr,
                              MaterialPtr, AudioClipPtr, SpritePtr>;
  Scalar value;
  bool isList = false;
  std::vector<FieldValue> items;
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  bool list = false;
  std::string refType;                 // Component references: the component type's name
  std::vector<std::string> enumNames;  // Enum: names by value
  std::function<void(Component&, const FieldValue&)> set;  // empty: internal state, not settable from content
  std::function<FieldValue(const Component&)> get;
  // What is wrong with a value content gives, or "" when it is sound (empty: every value is).
  std::function<std::string(const FieldValue&)> check;
  // A template field whose copies the component makes by itself when it is created (a burst's
  // pieces): following such fields must never lead back to a template already being made.
  bool spawnsOnCreate = false;
};

struct OpInfo {
  std::string name;
  std::function<void(Component&)> call;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> create;  // null for abstract types
  // Builds one in memory the caller gives (an instance's block); empty where create is.
  ComponentPlacement placement;
  // Makes a component of exactly this type (exactType) fresh again in its own storage: destroyed
  // and default-constructed in place, for the scene's recycled objects. Null where create is.
  void (*renew)(Component&) = nullptr;
  const std::type_info* exactType = nullptr;
  bool behaviour = false;                              // can be enabled and disabled
  // Work each instance would redo as it is made, done once with its template instead: made from a
  // component holding the template's own values (references unset) and its object's world matrix
  // when the template is placed at its own pose, and handed to every instance before its onCreate,
  // which checks that it still fits. Empty: none.
  std::function<std::shared_ptr<const void>(const Component&, const Mat4&)> prepareForTemplate;
  std::function<void(Component&, std::shared_ptr<const void>)> takePrepared;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  bool isA(const TypeInfo& other) const;
  const FieldInfo* field(std::string_view n) const;  // own or inherited
  const OpInfo* op(std::string_view n) const;
  // Own and inherited fields, base first.
  std::vector<const FieldInfo*> allFields() const;
  std::vector<const OpInfo*> allOps() const;
};

class Registry {
 public:
  static Registry& instance();
  TypeInfo& add(TypeInfo info);
  const TypeInfo* find(std::string_view name) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::deque<TypeInfo> types_;
  std::map<std::string, TypeInfo*, std::less<>> byName_;  // found by a view, without a copy
};

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class M, class C>
struct RefersTo : std::false_type {};
template <class C>
struct RefersTo<Ref<C>, C> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Item = T;
};

[[noreturn]] void badValue(const char* expected);
GameObject* refObject(const FieldValue& v);

template <class M>
struct FieldTraits;
#define BD_SIMPLE_TRAIT(Type, Kind)                                                      \
  template <>                                                                           \
  struct FieldTraits<Type> {                                                            \
    static constexpr FieldKind kind = FieldKind::Kind;                                  \
    static Type from(const FieldValue& v) {                                             \
      if (auto* p = std::get_if<Type>(&v.value)) return *p;                             \
      badValue(#Kind);                                                                   \
    }                                                                                   \
    static FieldValue to(const Type& m) { return FieldValue{FieldValue::Scalar(m), false, {}}; } \
  };
BD_SIMPLE_TRAIT(bool, Bool)
BD_SIMPLE_TRAIT(std::string, String)
BD_SIMPLE_TRAIT(Vec3, Vec3)
BD_SIMPLE_TRAIT(Color, Color)
BD_SIMPLE_TRAIT(Quat, Rotation)
BD_SIMPLE_TRAIT(TemplatePtr, Template)
BD_SIMPLE_TRAIT(MaterialPtr, Material)
BD_SIMPLE_TRAIT(AudioClipPtr, AudioClip)
BD_SIMPLE_TRAIT(SpritePtr, Sprite)
#undef BD_SIMPLE_TRAIT

template <>
struct FieldTraits<int> {
  static constexpr FieldKind kind = FieldKind::Int;
  static int from(const FieldValue& v) {
    if (auto* p = std::get_if<int>(&v.value)) return *p;
    badValue("Int");
  }
  static FieldValue to(int m) { return FieldValue{FieldValue::Scalar(m), false, {}}; }
};
template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static float from(const FieldValue& v) {
    if (auto* p = std::get_if<float>(&v.value)) return *p;
    if (auto* p = std::get_if<int>(&v.value)) return static_cast<float>(*p);
    badValue("Float");
  }
  static FieldValue to(float m) { return FieldValue{FieldValue::Scalar(m), false, {}}; }
};
template <>
struct FieldTraits<Ref<GameObject>> {
  static constexpr FieldKind kind = FieldKind::Object;
  static Ref<GameObject> from(const FieldValue& v) { return Ref<GameObject>(refObject(v)); }
  static FieldValue to(const Ref<GameObject>& m) { return FieldValue{FieldValue::Scalar(m.get()), false, {}}; }
};
template <>
struct FieldTraits<Ref<Transform>> {
  static constexpr FieldKind kind = FieldKind::Transform;
  static Ref<Transform> from(const FieldValue& v) {
    GameObject* o = refObject(v);
    return o ? Ref<Transform>(&o->transform()) : Ref<Transform>();
  }
  static FieldValue to(const Ref<Transform>& m) {
    return FieldValue{FieldValue::Scalar(m ? &m->gameObject() : static_cast<GameObject*>(nullptr)), false, {}};
  }
};
template <class T>
struct ComponentRefTraits {
  static constexpr FieldKind kind = FieldKind::Component;
  static Ref<T> from(const FieldValue& v) {
    GameObject* o = refObject(v);
    if (!o) return Ref<T>();
    T* c = o->getComponent<T>();
    if (!c) throw std::invalid_argument("object '" + o->name() + "' has no " + T::staticType().name);
    return Ref<T>(c);
  }
  static FieldValue to(const Ref<T>& m) {
    return FieldValue{FieldValue::Scalar(m ? &m->gameObject() : static_cast<GameObject*>(nullptr)), false, {}};
  }
};
template <class M, bool IsComponentRef = IsRef<M>::value && !std::is_same_v<M, Ref<GameObject>> && !std::is_same_v<M, Ref<Transform>>>
struct TraitsSelect {
  using type = FieldTraits<M>;
};
template <class M>
struct TraitsSelect<M, true> {
  using type = ComponentRefTraits<typename IsRef<M>::Target>;
};
}  // namespace detail

template <class C>
class Describer {
 public:
  explicit Describer(TypeInfo& info) : info_(&info) {}

  template <class M>
  Describer& field(const char* name, M C::*member) {
    FieldInfo f;
    f.name = name;
    if constexpr (detail::IsVector<M>::value) {
      using Item = typename detail::IsVector<M>::Item;
      using Tr = traitsFor<Item>;
      f.kind = Tr::kind;
      f.list = true;
      f.refType = refTypeOf<Item>();
      f.set = [member](Component& c, const FieldValue& v) {
        if (!v.isList) detail::badValue("list");
        M out;
        out.reserve(v.items.size());
        for (const FieldValue& item : v.items) out.push_back(Tr::from(item));
        static_cast<C&>(c).*member = std::move(out);
      };
      f.get = [member](const Component& c) {
        FieldValue v;
        v.isList = true;
        for (const Item& item : static_cast<const C&>(c).*member) v.items.push_back(Tr::to(item));
        return v;
      };
    } else {
      using Tr = traitsFor<M>;
      f.kind = Tr::kind;
      f.refType = refTypeOf<M>();
      f.set = [member](Component& c, const FieldValue& v) { static_cast<C&>(c).*member = Tr::from(v); };
      f.get = [member](const Component& c) { return Tr::to(static_cast<const C&>(c).*member); };
    }
    info_->fields.push_back(std::move(f));
    return *this;
  }

  // An enum field, written in content by name.
  template <class E>
  Describer& field(const char* name, E C::*member, std::initializer_list<const char*> names) {
    static_assert(std::is_enum_v<E>);
    FieldInfo f;
    f.name = name;
    f.kind = FieldKind::Enum;
    for (const char* n : names) f.enumNames.emplace_back(n);
    f.set = [member](Component& c, const FieldValue& v) {
      static_cast<C&>(c).*member = static_cast<E>(detail::FieldTraits<int>::from(v));
    };
    f.get = [member](const Component& c) { return detail::FieldTraits<int>::to(static_cast<int>(static_cast<const C&>(c).*member)); };
    info_->fields.push_back(std::move(f));
    return *this;
  }

  // Refuses content values of the (single-valued) field just described for which `problem` says
  // what is wrong ("" when the value is sound).
  template <class M>
  Describer& check(std::string (*problem)(const M&)) {
    info_->fields.back().check = [problem](const FieldValue& v) { return problem(traitsFor<M>::from(v)); };
    return *this;
  }

  // The template field just described is copied by the component itself when it is created.
  Describer& spawnsOnCreate() {
    info_->fields.back().spawnsOnCreate = true;
    return *this;
  }

  // Internal state shown in dumps that content cannot set (FieldInfo::set stays empty).
  template <class M>
  Describer& state(const char* name, M C::*member) {
    field(name, member);
    info_->fields.back().set = nullptr;
    return *this;
  }

  // Work the instances would each redo as they are made, done once per template (see TypeInfo).
  Describer& preparedPerTemplate(std::shared_ptr<const void> (*prepare)(const C&, const Mat4&), void (C::*take)(std::shared_ptr<const void>)) {
    info_->prepareForTemplate = [prepare](const Component& c, const Mat4& world) { return prepare(static_cast<const C&>(c), world); };
    info_->takePrepared = [take](Component& c, std::shared_ptr<const void> made) { (static_cast<C&>(c).*take)(std::move(made)); };
    return *this;
  }

  Describer& op(const char* name, void (C::*fn)()) {
    info_->ops.push_back(OpInfo{name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }

 private:
  template <class M>
  using traitsFor = typename detail::TraitsSelect<M>::type;
  template <class M>
  std::string refTypeOf() const {
    // A reference to the type being described names it directly: asking for its description
    // here would re-enter that description's first-time set-up.
    if constexpr (detail::RefersTo<M, C>::value)
      return info_->name;
    else if constexpr (detail::IsRef<M>::value && !std::is_same_v<M, Ref<GameObject>> && !std::is_same_v<M, Ref<Transform>>)
      return detail::IsRef<M>::Target::staticType().name;
    else
      return {};
  }
  TypeInfo* info_;
};

// Builds and registers the description of C the first time it is asked for.
template <class C>
const TypeInfo& describeType(const char* name, const TypeInfo* base) {
  TypeInfo info;
  info.name = name;
  info.base = base;
  info.behaviour = std::is_base_of_v<Behaviour, C>;
  if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
    info.create = [] { return std::make_unique<C>(); };
    info.placement = ComponentPlacement{sizeof(C), alignof(C), [](void* at) -> Component* { return ::new (at) C(); }};
    info.renew = [](Component& c) {
      C& old = static_cast<C&>(c);
      old.~C();
      ::new (static_cast<void*>(&old)) C();
    };
    info.exactType = &typeid(C);
  }
  TypeInfo& stored = Registry::instance().add(std::move(info));
  Describer<C> d(stored);
  C::describe(d);
  return stored;
}

}  // namespace bd

// Inside the class body: the type's description and its typeInfo() override.
#define BD_COMPONENT(Type)                                                              \
 public:                                                                                \
  static const ::bd::TypeInfo& staticType();                                            \
  const ::bd::TypeInfo* typeInfo() const override { return &staticType(); }             \
                                                                                        \
 private:

// In one .cpp: registers the type at start-up. BD_REGISTER_DERIVED names the described base whose
// fields and operations the type inherits.
#define BD_REGISTER(Type)                                                               \
  const ::bd::TypeInfo& Type::staticType() {                                            \
    static const ::bd::TypeInfo& t = ::bd::describeType<Type>(#Type, nullptr);          \
    return t;                                                                           \
  }                                                                                     \
  namespace {                                                                           \
  [[maybe_unused]] const ::bd::TypeInfo& bdRegistered##Type = Type::staticType();       \
  }
#define BD_REGISTER_DERIVED(Type, Base)                                                 \
  const ::bd::TypeInfo& Type::staticType() {                                            \
    static const ::bd::TypeInfo& t = ::bd::describeType<Type>(#Type, &Base::staticType()); \
    return t;                                                                           \
  }                                                                                     \
  namespace {                                                                           \
  [[maybe_unused]] const ::bd::TypeInfo& bdRegistered##Type = Type::staticType();       \
  }
