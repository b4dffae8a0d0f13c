#pragma once
// Reading single values of content files (numbers, vectors, colours, names) with messages that
// say what was expected and what was found.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/src/content_json.h"
#include "platform/core/math.h"

namespace bd {

// A value of the wrong shape, at the line it was written on; the caller adds file and field.
class ValueError : public std::runtime_error {
 public:
  ValueError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
  int line;
};

bool readBool(const JsonValue& v);
int readInt(const JsonValue& v);
float readFloat(const JsonValue& v);
std::string_view readString(const JsonValue& v);
Vec3 readVec3(const JsonValue& v);
// [r, g, b], [r, g, b, a] with each in 0..1, or "#rrggbb" / "#rrggbbaa".
Color readColor(const JsonValue& v);
// An enum written by name: the index of the name in names.
int readEnum(const JsonValue& v, const std::vector<std::string>& names);

// "<file>:<line>: <what>", thrown as a ContentError.
[[noreturn]] void failAt(const std::string& file, int line, const std::string& what);

}  // namespace bd
