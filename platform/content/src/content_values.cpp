/*
 * Turns single parsed JSON values into typed C++ values. Each reader checks the JSON type first
 * and then the range or spelling, so a value is either returned complete or refused with a
 * ValueError carrying its own line. Wrong types go through one shared helper, and floats and
 * vector parts share one range check. No state is kept between calls. The last function stands
 * apart: it throws the ContentError that names file and line.
 */
#include "platform/content/src/content_values.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "platform/content/resources.h"

namespace bd {

namespace {
[[noreturn]] void expected(const JsonValue& v, const std::string& what) {
  throw ValueError(v.line, "expected " + what + ", got " + jsonTypeName(v.type));
}

// A number given where a float is read: finite, and within the largest content number.
float toFloat(const JsonValue& v) {
  // Written as a negated "at most" so that NaN, which fails every comparison, is refused along
  // with infinities and oversized numbers.
  if (!(std::fabs(v.number) <= kLargestContentNumber))
    throw ValueError(v.line, "number " + fmt::format("{:g}", v.number) + " is out of range (at most " +
                                 fmt::format("{:g}", kLargestContentNumber) + " either way)");
  return static_cast<float>(v.number);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // No valid digit is negative, so -1 marks a bad character for the caller to test before
  // combining digits.
  return -1;
}

// "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha left at 1.
Color colorFromHex(const JsonValue& v) {
  const std::string_view s = v.text;
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
    throw ValueError(v.line, "colour \"" + std::string(s) + "\" is not #rrggbb or #rrggbbaa");
  float channels[4] = {1, 1, 1, 1};
  // i steps over digit pairs from just after the '#', c over channels. The length check leaves an
  // even number of digits, so s[i + 1] stays inside the text.
  for (size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
    const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) throw ValueError(v.line, "colour \"" + std::string(s) + "\" has a character that is not hexadecimal");
    channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}
}  // namespace

bool readBool(const JsonValue& v) {
  if (v.type != JsonValue::Type::Bool) expected(v, "true or false");
  return v.boolean;
}

int readInt(const JsonValue& v) {
  if (v.type != JsonValue::Type::Int) expected(v, "an integer");
  // Checked before narrowing: with a 32-bit int, 2147483647 passes and 2147483648 is refused
  // instead of changing value in the cast.
  if (v.integer < std::numeric_limits<int>::min() || v.integer > std::numeric_limits<int>::max())
    throw ValueError(v.line, "integer " + std::to_string(v.integer) + " is out of range");
  return static_cast<int>(v.integer);
}

float readFloat(const JsonValue& v) {
  if (!v.isNumber()) expected(v, "a number");
  return toFloat(v);
}

std::string_view readString(const JsonValue& v) {
  if (v.type != JsonValue::Type::String) expected(v, "a string");
  // A view, not a copy: it must not outlive the characters v.text refers to.
  return v.text;
}

Vec3 readVec3(const JsonValue& v) {
  if (v.type != JsonValue::Type::Array || v.items.size() != 3) expected(v, "[x, y, z]");
  Vec3 out;
  for (int i = 0; i < 3; ++i) {
    // Blames the element, not the array, so a vector spread over several lines reports the line of
    // the bad number.
    if (!v.items[i].isNumber()) expected(v.items[i], "a number in [x, y, z]");
    out[i] = toFloat(v.items[i]);
  }
  return out;
}

Color readColor(const JsonValue& v) {
  if (v.type == JsonValue::Type::String) return colorFromHex(v);
  if (v.type != JsonValue::Type::Array || (v.items.size() != 3 && v.items.size() != 4))
    expected(v, "a colour [r, g, b], [r, g, b, a] or \"#rrggbb\"");
  // Three values leave the fourth channel, alpha, at 1, which is opaque.
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < v.items.size(); ++i) {
    const JsonValue& c = v.items[i];
    if (!c.isNumber()) expected(c, "a number in the colour");
    if (c.number < 0 || c.number > 1)
      throw ValueError(c.line, "colour channel " + std::to_string(c.number) + " is outside 0..1");
    channels[i] = static_cast<float>(c.number);
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

// The match is exact, including case, and the first of equal names wins. A value that is not a
// string skips the search and gets the message about its type.
int readEnum(const JsonValue& v, const std::vector<std::string>& names) {
  if (v.type == JsonValue::Type::String)
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == v.text) return static_cast<int>(i);
  // The names are listed only for the message: most content reads many enums.
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  if (v.type != JsonValue::Type::String) expected(v, "one of " + list);
  throw ValueError(v.line, "\"" + std::string(v.text) + "\" is not one of " + list);
}

void failAt(const std::string& file, int line, const std::string& what) {
  // A line of 0 or less means unknown and is left out: "a.json:12: what" becomes "a.json: what".
  throw ContentError(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what);
}

}  // namespace bd
