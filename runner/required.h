#pragma once
// Level content the runner's rules cannot do without. A piece that is missing (a tile beyond the
// stack, a look without its display, an unset template) raises MissingReference naming the object
// and the piece, which the frame loop reports in one line, instead of crashing the game.
#include <string>

#include "platform/core/ref.h"
#include "platform/core/scene.h"

namespace bd {

[[noreturn]] inline void missingContent(const GameObject& where, const std::string& what) {
  throw MissingReference("'" + where.name() + "' has no " + what);
}

inline GameObject& requiredChild(const Transform& parent, int index) {
  Transform* c = parent.child(index);
  if (!c) missingContent(parent.gameObject(), "child " + std::to_string(index));
  return c->gameObject();
}

template <class T>
T& requiredComponent(const GameObject& o, const char* type) {
  T* c = o.getComponent<T>();
  if (!c) missingContent(o, std::string("component ") + type);
  return *c;
}

inline const Template& requiredTemplate(const TemplatePtr& t, const GameObject& owner, const char* field) {
  if (!t) missingContent(owner, std::string("template in '") + field + "'");
  return *t;
}

}  // namespace bd
