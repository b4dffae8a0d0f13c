/*
 * Run-time descriptions of types, with lookups by name. A TypeInfo holds only the fields and ops
 * it adds itself and points to its base, so its queries walk or recurse along that base chain. The
 * Registry stores the TypeInfo objects and keeps an index from name to stored object, which
 * lookups and listing read.
 */
#include "platform/core/describe.h"

namespace bd {

const char* fieldKindName(FieldKind k) {
  switch (k) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Vec3: return "3-vector";
    case FieldKind::Color: return "colour";
    case FieldKind::Rotation: return "rotation";
    case FieldKind::Enum: return "enum";
    case FieldKind::Object: return "object reference";
    case FieldKind::Transform: return "transform reference";
    case FieldKind::Component: return "component reference";
    case FieldKind::Template: return "template";
    case FieldKind::Material: return "material";
    case FieldKind::AudioClip: return "audio clip";
    case FieldKind::Sprite: return "sprite";
  }
  return "?";
}

namespace detail {
void badValue(const char* expected) { throw std::invalid_argument(std::string("expected a value of kind ") + expected); }
GameObject* refObject(const FieldValue& v) {
  // An empty value counts as no object, while a value of another kind throws through badValue.
  if (std::holds_alternative<std::monostate>(v.value)) return nullptr;
  if (auto* p = std::get_if<GameObject*>(&v.value)) return *p;
  badValue("reference");
}
}  // namespace detail

bool TypeInfo::isA(const TypeInfo& other) const {
  // Types are compared by address, so a copy of a TypeInfo is a different type. A type is also its
  // own kind.
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  // The most derived type is searched first, so its field hides a base's field of the same name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OpInfo& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
  std::vector<const FieldInfo*> out;
  // The base's entries come first, outermost base leading. A name repeated in a derived type is
  // listed twice.
  if (base) out = base->allFields();
  for (const FieldInfo& f : fields) out.push_back(&f);
  return out;
}

std::vector<const OpInfo*> TypeInfo::allOps() const {
  std::vector<const OpInfo*> out;
  if (base) out = base->allOps();
  for (const OpInfo& o : ops) out.push_back(&o);
  return out;
}

Registry& Registry::instance() {
  static Registry r;
  return r;
}

TypeInfo& Registry::add(TypeInfo info) {
  types_.push_back(std::move(info));
  TypeInfo& t = types_.back();
  // The index points into types_, so stored elements must not move. Adding a name again redirects
  // the index to the newer entry.
  byName_[t.name] = &t;
  return t;
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : byName_) out.push_back(t);
  return out;
}

}  // namespace bd
