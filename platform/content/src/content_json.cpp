#include "platform/content/src/content_json.h"

#include <algorithm>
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

JsonDocument::JsonDocument(std::string text) : text_(std::make_unique<const std::string>(std::move(text))) {}

std::string_view JsonDocument::keep(std::string_view text) {
  if (text.empty()) return {};
  char* at = static_cast<char*>(room(text.size(), 1));
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

void JsonDocument::forgetValues() {
  values_.clear();
  root_ = JsonValue{};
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
  TreeBuilder(const LineTracker& tracker, JsonDocument& document, const std::string& file)
      : tracker_(tracker), document_(document), text_(document.text()), file_(file) {}

  std::string error;

  bool null() override { return add(JsonValue{}); }
  bool boolean(bool v) override {
    JsonValue j;
    j.type = JsonValue::Type::Bool;
    j.boolean = v;
    return add(j);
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
    return add(j);
  }
  bool string(string_t& v) override {
    JsonValue j;
    j.type = JsonValue::Type::String;
    j.text = document_.keep(v);
    return add(j);
  }
  bool binary(binary_t&) override { return fail(tracker_.tokenLine, "binary values are not content"); }
  bool start_object(std::size_t) override { return open(JsonValue::Type::Object); }
  bool key(string_t& k) override {
    for (size_t i = open_.back().first; i < members_.size(); ++i)
      if (members_[i].key == k) return fail(tracker_.tokenLine, "key \"" + k + "\" is given twice");
    pendingKey_ = document_.keep(k);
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
  // An array or object being read: its own line, and where its values start on the stack of its kind.
  struct Open {
    JsonValue value;
    size_t first;
  };

  bool addInt(int64_t v) {
    JsonValue j;
    j.type = JsonValue::Type::Int;
    j.integer = v;
    j.number = static_cast<double>(v);
    return add(j);
  }
  bool add(JsonValue v) {
    v.line = tracker_.tokenLine;
    place(v);
    return true;
  }
  // A finished value goes to the array or object around it, or is the document.
  void place(const JsonValue& v) {
    if (open_.empty())
      document_.setRoot(v);
    else if (open_.back().value.type == JsonValue::Type::Array)
      items_.push_back(v);
    else
      members_.push_back(JsonValue::Member{pendingKey_, v});
  }
  bool open(JsonValue::Type type) {
    // Deeper than any content needs; refusing it keeps reading the tree off the edge of the stack.
    if (open_.size() >= kMaxDepth) return fail(tracker_.tokenLine, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
    JsonValue j;
    j.type = type;
    j.line = tracker_.tokenLine;
    // The key it sits under is taken now: its own members set keys of their own.
    if (!open_.empty() && open_.back().value.type == JsonValue::Type::Object) keys_.push_back(pendingKey_);
    open_.push_back(Open{j, type == JsonValue::Type::Array ? items_.size() : members_.size()});
    return true;
  }
  bool close() {
    Open done = open_.back();
    open_.pop_back();
    if (done.value.type == JsonValue::Type::Array) {
      done.value.items = document_.keep(items_.data() + done.first, items_.size() - done.first);
      items_.resize(done.first);
    } else {
      done.value.members = document_.keep(members_.data() + done.first, members_.size() - done.first);
      members_.resize(done.first);
    }
    if (!open_.empty() && open_.back().value.type == JsonValue::Type::Object) {
      pendingKey_ = keys_.back();
      keys_.pop_back();
    }
    place(done.value);
    return true;
  }
  bool fail(int line, const std::string& message) {
    if (error.empty()) error = file_ + ":" + std::to_string(line) + ": " + message;
    return false;
  }

  static constexpr size_t kMaxDepth = 200;
  const LineTracker& tracker_;
  JsonDocument& document_;
  std::string_view text_;
  const std::string& file_;
  std::vector<Open> open_;  // open arrays and objects, outermost first
  std::vector<JsonValue> items_;  // values of the open arrays, each array's above its outer one's
  std::vector<JsonValue::Member> members_;  // members of the open objects, likewise
  std::vector<std::string_view> keys_;  // the keys the open values inside objects sit under
  std::string_view pendingKey_;
};

void readChecked(JsonDocument& document, const std::string& fileLabel) {
  LineTracker tracker;
  TreeBuilder builder(tracker, document, fileLabel);
  const std::string_view text = document.text();
  const TrackingIterator begin(text.data(), &tracker), end(text.data() + text.size(), &tracker);
  const bool ok = nlohmann::json::sax_parse(begin, end, &builder);
  if (!ok || !builder.error.empty())
    throw ContentError(builder.error.empty() ? fileLabel + ": bad JSON" : builder.error);
}
}  // namespace

JsonDocument parseJson(std::string text, const std::string& fileLabel) {
  JsonDocument document(std::move(text));
  if (readPlainJson(document)) return document;
  readChecked(document, fileLabel);
  return document;
}

JsonDocument parseJsonChecked(std::string text, const std::string& fileLabel) {
  JsonDocument document(std::move(text));
  readChecked(document, fileLabel);
  return document;
}

}  // namespace bd
