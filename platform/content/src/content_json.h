#pragma once
// A parsed content file: JSON values that remember the line they were written on, so every
// loading error can point a designer at the right place. A document holds its text and all of
// its values in a few large blocks, freed together: a level's tree is read and dropped without a
// heap allocation per value. Values are views into their document and live as long as it does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/arena.h"

namespace bd {

// Values laid out one after another in a document.
template <class T>
class JsonList {
 public:
  JsonList() = default;
  JsonList(const T* first, size_t count) : first_(first), count_(count) {}
  const T* begin() const { return first_; }
  const T* end() const { return first_ + count_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](size_t i) const { return first_[i]; }
  const T& front() const { return first_[0]; }
  const T& back() const { return first_[count_ - 1]; }

 private:
  const T* first_ = nullptr;
  size_t count_ = 0;
};

struct JsonValue {
  struct Member;  // a key and its value; defined below, once JsonValue is complete
  enum class Type { Null, Bool, Int, Float, String, Array, Object };
  Type type = Type::Null;
  int line = 0;
  bool boolean = false;
  int64_t integer = 0;
  double number = 0;  // also set for Int
  std::string_view text;
  JsonList<JsonValue> items;  // Array
  JsonList<Member> members;   // Object, in file order

  bool isNumber() const { return type == Type::Int || type == Type::Float; }
  const JsonValue* member(std::string_view key) const;  // null when absent or not an object
};

struct JsonValue::Member {
  std::string_view key;
  JsonValue value;
};

const char* jsonTypeName(JsonValue::Type t);

// A file's text and the values read from it.
class JsonDocument {
 public:
  JsonDocument() = default;  // no text; its root is null
  explicit JsonDocument(std::string text);
  std::string_view text() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  const JsonValue& root() const { return root_; }

  // For the readers: the root, and room in the document for what they read.
  void setRoot(const JsonValue& root) { root_ = root; }
  template <class T>
  JsonList<T> keep(const T* first, size_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied into the document as bytes");
    if (count == 0) return {};
    T* at = static_cast<T*>(room(sizeof(T) * count, alignof(T)));
    std::memcpy(static_cast<void*>(at), first, sizeof(T) * count);
    return {at, count};
  }
  std::string_view keep(std::string_view text);
  // Drops every value read so far; the text stays.
  void forgetValues();

 private:
  void* room(size_t bytes, size_t align) { return values_.take(bytes, align); }

  std::unique_ptr<const std::string> text_;  // on the heap, so views into it survive a move
  // Blocks stay under the C library's own large-allocation size, so they come from its heap and go back to it.
  Arena values_{64 * 1024, 64 * 1024};
  JsonValue root_;
};

// Parses a whole file; bad JSON or a key given twice throws ContentError "<file>:<line>: ...".
// Plain files take the quick reader; the rest the checking reader.
JsonDocument parseJson(std::string text, const std::string& fileLabel);
// The checking reader alone: every file, every error.
JsonDocument parseJsonChecked(std::string text, const std::string& fileLabel);
// The quick reader over the document's text: true, with its values set as the checking reader
// would set them, for plain JSON; false (and no values) for anything it leaves to the checking reader.
bool readPlainJson(JsonDocument& document);

}  // namespace bd
