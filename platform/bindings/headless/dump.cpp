/*
 * Turns live components and objects into trace values, ready to be recorded as the fields of one
 * event. dumpComponent walks the type's described fields, reads each through its getter and passes
 * the value to fieldValueToTrace, which unpacks lists and leaves single values to scalarToTrace.
 * References to objects and assets are written as a name or path and are not followed, so a dump
 * cannot run through the scene graph. dumpObject works apart from this and reads the transform
 * directly.
 */
#include "platform/bindings/headless/dump.h"

#include "platform/audio/audio.h"
#include "platform/render/rendering.h"
#include "platform/ui/ui.h"

namespace bd {

namespace {
TraceValue colorList(const Color& c) { return TraceValue::list({c.r, c.g, c.b, c.a}); }

TraceValue scalarToTrace(const FieldInfo& field, const FieldValue::Scalar& s) {
  struct Visitor {
    const FieldInfo& field;
    TraceValue operator()(std::monostate) const { return nullptr; }
    TraceValue operator()(bool b) const { return b; }
    // An enum is written by name when its index has one, otherwise as the number: with two names,
    // 1 gives the second name and 2 gives plain 2. The check for a negative value must come before
    // the cast to size_t.
    TraceValue operator()(int i) const {
      if (field.kind == FieldKind::Enum && i >= 0 && static_cast<size_t>(i) < field.enumNames.size())
        return field.enumNames[static_cast<size_t>(i)];
      return i;
    }
    TraceValue operator()(float f) const { return f; }
    TraceValue operator()(const std::string& s) const { return s; }
    TraceValue operator()(const Vec3& v) const { return TraceValue(v); }
    TraceValue operator()(const Color& c) const { return colorList(c); }
    // Rotations are written as Euler angles, the same form dumpObject uses.
    TraceValue operator()(const Quat& q) const { return TraceValue(eulerFromQuat(q)); }
    TraceValue operator()(GameObject* o) const { return o ? TraceValue(o->name()) : TraceValue(nullptr); }
    TraceValue operator()(const TemplatePtr& t) const { return t ? TraceValue(t->path) : TraceValue(nullptr); }
    TraceValue operator()(const MaterialPtr& m) const { return m ? TraceValue(m->name) : TraceValue(nullptr); }
    TraceValue operator()(const AudioClipPtr& a) const { return a ? TraceValue(a->name) : TraceValue(nullptr); }
    TraceValue operator()(const SpritePtr& s) const { return s ? TraceValue(s->name) : TraceValue(nullptr); }
  };
  return std::visit(Visitor{field}, s);
}
}  // namespace

// Each list item is converted with the list's own field description, so enums inside a list get
// their names too. An empty list stays a list and does not become null.
TraceValue fieldValueToTrace(const FieldInfo& field, const FieldValue& value) {
  if (!value.isList) return scalarToTrace(field, value.value);
  std::vector<TraceValue> items;
  items.reserve(value.items.size());
  for (const FieldValue& item : value.items) items.push_back(fieldValueToTrace(field, item));
  return TraceValue::list(std::move(items));
}

// Fields without a getter are left out. A component without type info still gives its type name,
// with an empty map of fields.
std::vector<std::pair<std::string, TraceValue>> dumpComponent(const Component& c) {
  std::vector<std::pair<std::string, TraceValue>> fields;
  if (const TypeInfo* t = c.typeInfo())
    for (const FieldInfo* f : t->allFields())
      if (f->get) fields.emplace_back(f->name, fieldValueToTrace(*f, f->get(c)));
  return {{"component", c.typeName()}, {"fields", TraceValue::map(std::move(fields))}};
}

// "active" takes the parents into account, so an object under an inactive parent reports false.
// "scale" is the local scale, while position and angles are given both ways.
std::vector<std::pair<std::string, TraceValue>> dumpObject(const GameObject& o) {
  const Transform& t = o.transform();
  return {{"object", o.name()},
          {"active", o.activeInHierarchy()},
          {"position", TraceValue(t.position())},
          {"localPosition", TraceValue(t.localPosition())},
          {"euler", TraceValue(t.eulerAngles())},
          {"localEuler", TraceValue(t.localEulerAngles())},
          {"scale", TraceValue(t.localScale())}};
}

}  // namespace bd
