#include "platform/content/src/content_json.h"

#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/content/resources.h"

namespace bd {

const JsonValue* JsonValue::member(std::string_view key) const {
  if (type != Type::Object) return nullptr;
  for (auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

const char* jsonTypeName(JsonValue::Type t) {
  switch (t) {
    case JsonValue::Type::Null: return "null";
    case JsonValue::Type::Bool: return "a boolean";
    case JsonValue::Type::Int: return "an integer";
    case JsonValue::Type::Float: return "a number";
    case JsonValue::Type::String: return "a string";
    case JsonValue::Type::Array: return "an array";
    case JsonValue::Type::Object: return "an object";
  }
  return "?";
}

namespace {

// Walks the text for the parser and remembers the line of the last character that was not white
// space: the parser reports each value right after its last character (a number after one more,
// which is white space or punctuation on the same line), so this is the value's line.
struct LineTracker {
  int line = 1;
  int tokenLine = 1;
};

class TrackingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator() = default;
  TrackingIterator(const char* at, LineTracker* tracker) : at_(at), tracker_(tracker) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    const char c = *at_++;
    if (c == '\n')
      ++tracker_->line;
    else if (c != ' ' && c != '\t' && c != '\r')
      tracker_->tokenLine = tracker_->line;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& o) const { return at_ == o.at_; }
  bool operator!=(const TrackingIterator& o) const { return at_ != o.at_; }

 private:
  const char* at_ = nullptr;
  LineTracker* tracker_ = nullptr;
};

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  TreeBuilder(const LineTracker& tracker, std::string_view text, const std::string& file)
      : tracker_(tracker), text_(text), file_(file) {}

  JsonValue result;
  std::string error;

  bool null() override { return add(JsonValue{}); }
  bool boolean(bool v) override {
    JsonValue j;
    j.type = JsonValue::Type::Bool;
    j.boolean = v;
    return add(std::move(j));
  }
  bool number_integer(number_integer_t v) override { return addInt(v); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > static_cast<number_unsigned_t>(INT64_MAX)) return fail(tracker_.tokenLine, "number too large");
    return addInt(static_cast<int64_t>(v));
  }
  bool number_float(number_float_t v, const string_t&) override {
    JsonValue j;
    j.type = JsonValue::Type::Float;
    j.number = v;
    return add(std::move(j));
  }
  bool string(string_t& v) override {
    JsonValue j;
    j.type = JsonValue::Type::String;
    j.text = std::move(v);
    return add(std::move(j));
  }
  bool binary(binary_t&) override { return fail(tracker_.tokenLine, "binary values are not content"); }
  bool start_object(std::size_t) override { return open(JsonValue::Type::Object); }
  bool key(string_t& k) override {
    JsonValue* object = stack_.back();
    for (auto& [existing, value] : object->members)
      if (existing == k) return fail(tracker_.tokenLine, "key \"" + k + "\" is given twice");
    pendingKey_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue::Type::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    // The byte position is exact; count the lines up to it.
    const size_t end = std::min(position, text_.size());
    int line = 1;
    for (size_t i = 0; i + 1 < end; ++i)
      if (text_[i] == '\n') ++line;
    std::string what = e.what();
    // Keep the parser's own explanation, without its error-class prefix.
    if (auto colon = what.find("syntax error "); colon != std::string::npos) what = what.substr(colon);
    return fail(line, "bad JSON: " + what);
  }

 private:
  bool addInt(int64_t v) {
    JsonValue j;
    j.type = JsonValue::Type::Int;
    j.integer = v;
    j.number = static_cast<double>(v);
    return add(std::move(j));
  }
  JsonValue* place(JsonValue&& v) {
    v.line = tracker_.tokenLine;
    if (stack_.empty()) {
      result = std::move(v);
      return &result;
    }
    JsonValue* parent = stack_.back();
    if (parent->type == JsonValue::Type::Array) {
      parent->items.push_back(std::move(v));
      return &parent->items.back();
    }
    parent->members.push_back(JsonValue::Member{std::move(pendingKey_), std::move(v)});
    return &parent->members.back().value;
  }
  bool add(JsonValue&& v) {
    place(std::move(v));
    return true;
  }
  bool open(JsonValue::Type type) {
    // Deeper than any content needs; refusing it keeps reading and freeing the tree off the
    // edge of the stack.
    if (stack_.size() >= kMaxDepth) return fail(tracker_.tokenLine, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
    JsonValue j;
    j.type = type;
    stack_.push_back(place(std::move(j)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
  bool fail(int line, const std::string& message) {
    if (error.empty()) error = file_ + ":" + std::to_string(line) + ": " + message;
    return false;
  }

  static constexpr size_t kMaxDepth = 200;
  const LineTracker& tracker_;
  std::string_view text_;
  const std::string& file_;
  std::vector<JsonValue*> stack_;  // open arrays and objects; children are appended to the back one
  std::string pendingKey_;
};

}  // namespace

JsonValue parseJson(std::string_view text, const std::string& fileLabel) {
  if (JsonValue plain; readPlainJson(text, plain)) return plain;
  return parseJsonChecked(text, fileLabel);
}

JsonValue parseJsonChecked(std::string_view text, const std::string& fileLabel) {
  LineTracker tracker;
  TreeBuilder builder(tracker, text, fileLabel);
  const TrackingIterator begin(text.data(), &tracker), end(text.data() + text.size(), &tracker);
  const bool ok = nlohmann::json::sax_parse(begin, end, &builder);
  if (!ok || !builder.error.empty())
    throw ContentError(builder.error.empty() ? fileLabel + ": bad JSON" : builder.error);
  return std::move(builder.result);
}

}  // namespace bd
