#pragma once
// The trace: one event for every observable effect (sound, animation, screen, store write, log
// line...), with the frame and game time it happened at. Nothing is built unless a sink listens.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/math.h"

namespace bd {

class GameObject;

struct TraceValue {
  using Scalar = std::variant<std::nullptr_t, bool, int64_t, double, std::string>;
  Scalar value = nullptr;
  bool isList = false;
  bool isMap = false;
  std::vector<TraceValue> items;                            // lists
  std::vector<std::pair<std::string, TraceValue>> members;  // maps

  TraceValue() = default;
  TraceValue(std::nullptr_t) {}
  TraceValue(bool b) : value(b) {}
  TraceValue(int i) : value(static_cast<int64_t>(i)) {}
  TraceValue(int64_t i) : value(i) {}
  TraceValue(float f) : value(static_cast<double>(f)) {}
  TraceValue(double d) : value(d) {}
  TraceValue(const char* s) : value(std::string(s)) {}
  TraceValue(std::string s) : value(std::move(s)) {}
  TraceValue(const Vec3& v);
  static TraceValue list(std::vector<TraceValue> items);
  static TraceValue map(std::vector<std::pair<std::string, TraceValue>> members);
};

struct TraceEvent {
  int64_t frame = 0;
  double time = 0;
  std::string kind;
  std::vector<std::pair<std::string, TraceValue>> fields;
};

class Trace {
 public:
  using Sink = std::function<void(const TraceEvent&)>;
  void setSink(Sink sink) { sink_ = std::move(sink); }
  bool enabled() const { return static_cast<bool>(sink_); }
  void setFrame(int64_t frame, double time) {
    frame_ = frame;
    time_ = time;
  }
  void record(std::string kind, std::vector<std::pair<std::string, TraceValue>> fields);

  // The engine's own kinds.
  void active(const GameObject& o, bool value);
  void instantiate(const std::string& templatePath);
  void destroy(const GameObject& o);
  void store(const std::string& key, int value, bool kept = true);
  void log(const std::string& text);
  void tweens(const char* action);
  void scene(int index);

 private:
  Sink sink_;
  int64_t frame_ = 0;
  double time_ = 0;
};

}  // namespace bd
