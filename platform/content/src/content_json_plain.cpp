// The quick reader for well-formed content: plain JSON as the content files are written. Whatever
// it is not sure of (escapes beyond the simple ones, non-ASCII text, unusual numbers, repeated
// keys, deep nesting, anything malformed) it declines, and the checking reader takes the file, so
// every message about a bad file comes from one place.
#include <array>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/content/src/content_json.h"

namespace bd {

namespace {

constexpr size_t kMaxPlainDepth = 100;
constexpr size_t kMaxIntegerDigits = 18;  // always fits an int64
constexpr size_t kMaxNumberLength = 64;

class PlainReader {
 public:
  explicit PlainReader(JsonDocument& document)
      : document_(document), at_(document.text().data()), end_(document.text().data() + document.text().size()) {
    // Room for the open lists of a level's file at once (its widest holds about 250 objects), so
    // reading one takes two allocations here instead of a growth at every doubling.
    members_.reserve(64);
    items_.reserve(256);
  }

  bool readDocument() {
    JsonValue root;
    skipSpace();
    if (!value(root, 0)) return false;
    skipSpace();
    if (at_ != end_) return false;
    document_.setRoot(root);
    return true;
  }

 private:
  // Content files are indented with spaces, so a space is tested first: this loop is most of the reading.
  void skipSpace() {
    while (at_ != end_) {
      const char c = *at_;
      if (c == ' ') {
        skipSpaces();
        continue;
      }
      if (c == '\n')
        ++line_;
      else if (c != '\t' && c != '\r')
        return;
      ++at_;
    }
  }
  // A line's indentation is a run of spaces: taken eight at a time, the run's end found in the
  // first eight that are not all spaces.
  void skipSpaces() {
    constexpr uint64_t kEightSpaces = 0x2020202020202020ull;
    while (end_ - at_ >= 8) {
      uint64_t eight;
      std::memcpy(&eight, at_, 8);
      const uint64_t other = eight ^ kEightSpaces;  // non-zero bytes: not a space
      if (other == 0) {
        at_ += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little)
        at_ += __builtin_ctzll(other) / 8;
      else
        at_ += __builtin_clzll(other) / 8;
      return;
    }
    while (at_ != end_ && *at_ == ' ') ++at_;
  }
  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  bool word(const char* w) {
    const size_t n = std::strlen(w);
    if (static_cast<size_t>(end_ - at_) < n || std::memcmp(at_, w, n) != 0) return false;
    at_ += n;
    return true;
  }

  bool value(JsonValue& out, size_t depth) {
    if (at_ == end_) return false;
    out.line = line_;
    switch (*at_) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"':
        out.type = JsonValue::Type::String;
        return string(out.text);
      case 't':
        out.type = JsonValue::Type::Bool;
        out.boolean = true;
        return word("true");
      case 'f':
        out.type = JsonValue::Type::Bool;
        return word("false");
      case 'n': return word("null");
      default: return number(out);
    }
  }

  // The members of the objects being read stand on one stack, each object's above its outer
  // one's, and go into the document together once the object ends; arrays likewise.
  bool object(JsonValue& out, size_t depth) {
    if (depth >= kMaxPlainDepth) return false;
    out.type = JsonValue::Type::Object;
    ++at_;
    skipSpace();
    if (take('}')) return true;
    const size_t first = members_.size();
    for (;;) {
      JsonValue::Member member;
      if (at_ == end_ || *at_ != '"' || !string(member.key)) return false;
      for (size_t i = first; i < members_.size(); ++i)
        if (members_[i].key == member.key) return false;
      skipSpace();
      if (!take(':')) return false;
      skipSpace();
      if (!value(member.value, depth + 1)) return false;
      members_.push_back(member);
      skipSpace();
      if (take('}')) break;
      if (!take(',')) return false;
      skipSpace();
    }
    out.members = document_.keep(members_.data() + first, members_.size() - first);
    members_.resize(first);
    return true;
  }

  bool array(JsonValue& out, size_t depth) {
    if (depth >= kMaxPlainDepth) return false;
    out.type = JsonValue::Type::Array;
    ++at_;
    skipSpace();
    if (take(']')) return true;
    const size_t first = items_.size();
    for (;;) {
      JsonValue item;
      if (!value(item, depth + 1)) return false;
      items_.push_back(item);
      skipSpace();
      if (take(']')) break;
      if (!take(',')) return false;
      skipSpace();
    }
    out.items = document_.keep(items_.data() + first, items_.size() - first);
    items_.resize(first);
    return true;
  }

  // Printable ASCII other than the quote and the backslash: a string's text up to its end or its first escape.
  static constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return plain;
  }();

  // A string without escapes is a view of the document's text; one with escapes is written out into the document.
  bool string(std::string_view& out) {
    ++at_;
    const char* start = at_;
    while (at_ != end_ && kPlainText[static_cast<unsigned char>(*at_)]) ++at_;
    if (at_ != end_ && *at_ == '"') {
      out = std::string_view(start, static_cast<size_t>(at_ - start));
      ++at_;
      return true;
    }
    std::string text(start, at_);
    while (at_ != end_ && *at_ != '"') {
      const auto c = static_cast<unsigned char>(*at_);
      if (c < 0x20 || c >= 0x80) return false;
      if (c != '\\') {
        text.push_back(*at_++);
        continue;
      }
      if (++at_ == end_) return false;
      switch (*at_++) {
        case '"': text.push_back('"'); break;
        case '\\': text.push_back('\\'); break;
        case '/': text.push_back('/'); break;
        case 'b': text.push_back('\b'); break;
        case 'f': text.push_back('\f'); break;
        case 'n': text.push_back('\n'); break;
        case 'r': text.push_back('\r'); break;
        case 't': text.push_back('\t'); break;
        default: return false;
      }
    }
    if (!take('"')) return false;
    out = document_.keep(text);
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, read as the checking reader does.
  bool number(JsonValue& out) {
    const char* start = at_;
    take('-');
    if (at_ == end_ || !digit(*at_)) return false;
    if (*at_ == '0')
      ++at_;
    else
      while (at_ != end_ && digit(*at_)) ++at_;
    bool whole = true;
    if (take('.')) {
      whole = false;
      if (at_ == end_ || !digit(*at_)) return false;
      while (at_ != end_ && digit(*at_)) ++at_;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (!take('+')) take('-');
      if (at_ == end_ || !digit(*at_)) return false;
      while (at_ != end_ && digit(*at_)) ++at_;
    }
    const size_t length = static_cast<size_t>(at_ - start);
    if (length > kMaxNumberLength) return false;
    if (whole) {
      const bool negative = *start == '-';
      if (length - (negative ? 1 : 0) > kMaxIntegerDigits) return false;
      int64_t digits = 0;
      for (const char* at = start + (negative ? 1 : 0); at != at_; ++at) digits = digits * 10 + (*at - '0');
      out.type = JsonValue::Type::Int;
      out.integer = negative ? -digits : digits;
      out.number = static_cast<double>(out.integer);
      return true;
    }
    if (exactDecimal(start, at_, out.number)) {
      out.type = JsonValue::Type::Float;
      return true;
    }
    char token[kMaxNumberLength + 1];
    std::memcpy(token, start, length);
    token[length] = '\0';
    errno = 0;
    const double v = std::strtod(token, nullptr);
    if (errno == ERANGE || !std::isfinite(v)) return false;  // out of range: the checker's message
    out.type = JsonValue::Type::Float;
    out.number = v;
    return true;
  }

  // Most content numbers have a few digits and a small exponent: their digits make a whole number
  // that a double holds exactly, and so does the power of ten, so one multiplication or division
  // rounds once, as the C library's reading does. False for the rest, which it reads.
  static bool exactDecimal(const char* from, const char* to, double& out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kLargestExact = uint64_t{1} << 53;
    const bool negative = *from == '-';
    const char* at = from + (negative ? 1 : 0);
    uint64_t digits = 0;
    int scale = 0;  // the power of ten the digits are multiplied by
    for (; at != to && digit(*at); ++at)
      if (!addDigit(digits, *at, kLargestExact)) return false;
    if (at != to && *at == '.')
      for (++at; at != to && digit(*at); ++at, --scale)
        if (!addDigit(digits, *at, kLargestExact)) return false;
    if (at != to) {  // an exponent: e, an optional sign, at least one digit
      ++at;
      const bool down = *at == '-';
      if (*at == '-' || *at == '+') ++at;
      int exponent = 0;
      for (; at != to; ++at) {
        exponent = exponent * 10 + (*at - '0');
        if (exponent > 400) return false;
      }
      scale += down ? -exponent : exponent;
    }
    if (scale < -22 || scale > 22) return false;
    const double whole = static_cast<double>(digits);
    const double v = scale < 0 ? whole / kPowersOfTen[-scale] : whole * kPowersOfTen[scale];
    out = negative ? -v : v;
    return true;
  }
  static bool addDigit(uint64_t& digits, char c, uint64_t limit) {
    digits = digits * 10 + static_cast<uint64_t>(c - '0');
    return digits <= limit;
  }

  JsonDocument& document_;
  const char* at_;
  const char* end_;
  int line_ = 1;
  std::vector<JsonValue::Member> members_;
  std::vector<JsonValue> items_;
};

}  // namespace

bool readPlainJson(JsonDocument& document) {
  document.forgetValues();
  // Decimal numbers are read with the C library, which follows the locale.
  if (const std::lconv* l = std::localeconv(); !l || !l->decimal_point || std::strcmp(l->decimal_point, ".") != 0) return false;
  if (PlainReader(document).readDocument()) return true;
  document.forgetValues();
  return false;
}

}  // namespace bd
