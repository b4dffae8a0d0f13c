/*
 * Turns what the engine does into events for one sink. Each helper packs its arguments into named
 * fields and passes them to record, which stamps them with the frame and time last set and calls
 * the sink. With no sink set, they all do nothing.
 */
#include "platform/core/trace.h"

#include "platform/core/scene.h"

namespace bd {

TraceValue::TraceValue(const Vec3& v) : isList(true) {
  items = {TraceValue(static_cast<double>(v.x)), TraceValue(static_cast<double>(v.y)), TraceValue(static_cast<double>(v.z))};
}

TraceValue TraceValue::list(std::vector<TraceValue> items) {
  TraceValue v;
  v.isList = true;
  v.items = std::move(items);
  return v;
}

TraceValue TraceValue::map(std::vector<std::pair<std::string, TraceValue>> members) {
  TraceValue v;
  v.isMap = true;
  v.members = std::move(members);
  return v;
}

void Trace::record(std::string kind, std::vector<std::pair<std::string, TraceValue>> fields) {
  if (!sink_) return;
  TraceEvent e;
  e.frame = frame_;
  e.time = time_;
  e.kind = std::move(kind);
  e.fields = std::move(fields);
  // The event is a local passed by reference, so a sink that wants to keep it must copy it.
  sink_(e);
}

void Trace::active(const GameObject& o, bool value) {
  if (enabled()) record("active", {{"object", o.name()}, {"value", value}});
}
void Trace::instantiate(const std::string& templatePath) {
  if (enabled()) record("instantiate", {{"template", templatePath}});
}
void Trace::destroy(const GameObject& o) {
  if (enabled()) record("destroy", {{"object", o.name()}});
}
void Trace::store(const std::string& key, int value, bool kept) {
  if (!enabled()) return;
  // A kept write carries no "ok" field; the field appears, as false, only when the write was not
  // kept.
  if (kept)
    record("store", {{"key", key}, {"value", value}});
  else
    record("store", {{"key", key}, {"value", value}, {"ok", false}});
}
void Trace::log(const std::string& text) {
  if (enabled()) record("log", {{"text", text}});
}
void Trace::tweens(const char* action) {
  if (enabled()) record("tweens", {{"action", action}});
}
void Trace::scene(int index) {
  if (enabled()) record("scene", {{"index", index}});
}

}  // namespace bd
