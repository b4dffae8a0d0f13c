#pragma once
// Dumps for the trace: every described field of a component, or the pose of an object.
#include "platform/core/describe.h"
#include "platform/core/trace.h"

namespace bd {

TraceValue fieldValueToTrace(const FieldInfo& field, const FieldValue& value);
// {"component": type, "fields": {...}}, fields in describe() order (inherited ones first).
std::vector<std::pair<std::string, TraceValue>> dumpComponent(const Component& c);
// {"object", "active", "position", "localPosition", "euler", "localEuler", "scale"}.
std::vector<std::pair<std::string, TraceValue>> dumpObject(const GameObject& o);

}  // namespace bd
