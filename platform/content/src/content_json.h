#pragma once
// A parsed content file: JSON values that remember the line they were written on, so every
// loading error can point a designer at the right place.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bd {

struct JsonValue {
  struct Member;  // a key and its value; defined below, once JsonValue is complete
  enum class Type { Null, Bool, Int, Float, String, Array, Object };
  Type type = Type::Null;
  int line = 0;
  bool boolean = false;
  int64_t integer = 0;
  double number = 0;  // also set for Int
  std::string text;
  std::vector<JsonValue> items;                             // Array
  std::vector<Member> members;  // Object, in file order

  bool isNumber() const { return type == Type::Int || type == Type::Float; }
  const JsonValue* member(std::string_view key) const;  // null when absent or not an object
};

struct JsonValue::Member {
  std::string key;
  JsonValue value;
};

const char* jsonTypeName(JsonValue::Type t);

// Parses a whole file; bad JSON or a key given twice throws ContentError "<file>:<line>: ...".
// Plain files take the quick reader; the rest the checking reader.
JsonValue parseJson(std::string_view text, const std::string& fileLabel);
// The checking reader alone: every file, every error.
JsonValue parseJsonChecked(std::string_view text, const std::string& fileLabel);
// The quick reader: true, with out set as the checking reader would set it, for plain JSON;
// false (out untouched) for anything it leaves to the checking reader.
bool readPlainJson(std::string_view text, JsonValue& out);

}  // namespace bd
