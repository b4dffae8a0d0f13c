// The quick reader for plain content files gives exactly what the checking reader gives (types,
// values, file order and every value's line), and leaves to the checking reader whatever it is not
// sure of, so that messages about bad files stay the checking reader's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/content/src/content_json.h"
#include "platform/content/src/content_loader.h"

namespace bd::testing {
namespace {

void expectSame(const JsonValue& quick, const JsonValue& checked, const std::string& where) {
  ASSERT_EQ(quick.type, checked.type) << where;
  EXPECT_EQ(quick.line, checked.line) << where;
  EXPECT_EQ(quick.boolean, checked.boolean) << where;
  EXPECT_EQ(quick.integer, checked.integer) << where;
  EXPECT_EQ(quick.number, checked.number) << where;
  EXPECT_EQ(quick.text, checked.text) << where;
  ASSERT_EQ(quick.items.size(), checked.items.size()) << where;
  for (size_t i = 0; i < quick.items.size(); ++i) expectSame(quick.items[i], checked.items[i], where + "[" + std::to_string(i) + "]");
  ASSERT_EQ(quick.members.size(), checked.members.size()) << where;
  for (size_t i = 0; i < quick.members.size(); ++i) {
    EXPECT_EQ(quick.members[i].key, checked.members[i].key) << where;
    expectSame(quick.members[i].value, checked.members[i].value, where + "." + std::string(quick.members[i].key));
  }
}

TEST(JsonReaders, AgreeOnEveryShippedContentFile) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(baseContentDir())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    JsonDocument quick(text.str());
    ASSERT_TRUE(readPlainJson(quick)) << entry.path() << " is not plain JSON";
    expectSame(quick.root(), parseJsonChecked(text.str(), entry.path().string()).root(), entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 100);
}

TEST(JsonReaders, AgreeOnPlainTextAndDeclineTheRest) {
  struct Case {
    const char* text;
    bool plain;
  };
  const Case cases[] = {
      {"{}", true},
      {" [ ] ", true},
      {"{\"a\": 1,\n \"b\": [true, false, null],\r\n\t\"c\": {\"d\": \"e\"}}", true},
      {"[0, -0, 7, -12, 123456789012345678, -123456789012345678]", true},
      {"[0.5, -1.25, 1e3, 2E-2, 1.5e+10, 0.1, 3.14159265358979]", true},
      // Numbers on both sides of the quick reader's own arithmetic: up to 2^53 in digits and ten to
      // the 22nd either way, and past those.
      {"[9007199254740992.0, 9007199254740993.0, 0.9007199254740993, 4.35, 0.3, 1e22, 1e23, 1.7e-22, 1.7e-23, 123456.789e-20]", true},
      {"[-0.0, 2.5e-0, 1.000000000000000000001, 7e+022, 0.000000000000000000000000000000000001, 1.7976931348623157e308]", true},
      {"{\"s\": \"tab\\tquote\\\" slash\\/ back\\\\ nl\\n\"}", true},
      {"[\n\n  {\n    \"x\":\n      5\n  },\n  \"late\"\n]", true},
      // Indentation of every length around eight and sixteen, so runs of spaces end at each place
      // in a group of eight, and at the end of the text.
      {"[\n 1,\n       2,\n        3,\n         4,\n               5,\n                6,\n                 7, \t  8,\r\n   9\n]        ", true},
      {"{\"k\":                \"v\"}", true},
      {"[1234567890123456789]", false},     // a number it leaves to the checker
      {"[1e400]", false},                    // out of range: the checker's message
      {"[1e-400]", false},
      {"\"\\u00e9\"", false},                // an escape it leaves to the checker
      {"\"caf\xc3\xa9\"", false},            // non-ASCII text
      {"{\"a\": 1, \"a\": 2}", false},       // a repeated key: the checker's message
      {"{\"a\": 1,}", false},
      {"[1 2]", false},
      {"[01]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[-]", false},
      {"[tru]", false},
      {"{} x", false},
      {"", false},
      {"// note\n{}", false},
      {"\"line\nbreak\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonDocument quick(c.text);
    ASSERT_EQ(readPlainJson(quick), c.plain);
    if (c.plain) expectSame(quick.root(), parseJsonChecked(c.text, "t.json").root(), "t.json");
  }
  std::string deep;
  for (int i = 0; i < 150; ++i) deep += "[";
  for (int i = 0; i < 150; ++i) deep += "]";
  JsonDocument quick(deep);
  EXPECT_FALSE(readPlainJson(quick)) << "deep nesting is the checker's";
  EXPECT_NO_THROW(parseJson(deep, "deep.json"));
}

// Values are views into their document: they must outlive a move of it, whether its text is short
// or long, and whether a string is a view of the text or was written out (escapes, more than a block).
TEST(JsonDocuments, KeepTheirValuesWhenMoved) {
  std::string longEscaped = "\"";
  for (int i = 0; i < 100000; ++i) longEscaped += i % 1000 == 0 ? "\\n" : "x";
  longEscaped += "\"";
  std::string manyNumbers = "[";
  for (int i = 0; i < 20000; ++i) manyNumbers += (i ? "," : "") + std::to_string(i);
  manyNumbers += "]";
  struct Case {
    const char* name;
    std::string text;
    bool plain;
  };
  const Case cases[] = {
      {"short text", "[\"ab\"]", true},
      {"an escape", "{\"k\": \"a\\tb\"}", true},
      {"a long written-out string", longEscaped, true},
      {"values over many blocks", manyNumbers, true},
      {"the checking reader's", "{\"k\": \"caf\xc3\xa9\", \"n\": [1, {\"m\": 2}]}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonDocument kept;
    {
      JsonDocument parsed = parseJson(c.text, "t.json");
      JsonDocument checked(c.text);
      EXPECT_EQ(readPlainJson(checked), c.plain);
      kept = std::move(parsed);
    }
    expectSame(kept.root(), parseJsonChecked(c.text, "t.json").root(), c.name);
  }
}

}  // namespace
}  // namespace bd::testing
