// Malformed content: each case is one clear ContentError naming file, line and what is wrong, and
// never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "content_fixture.h"
#include "test_components.h"

namespace bd::testing {
namespace {

using ::testing::HasSubstr;

struct BadCase {
  const char* name;
  std::map<std::string, std::string> files;  // relative path -> text
  const char* load;                          // template path loaded
  std::vector<std::string> expected;         // fragments of the message ("File.json:3: ...")
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const std::string kPrefab = R"({"template": {"name": "Runner", "children": [{"name": "Body"}],
  "components": [{"type": "LoaderProbe"}]}})";

const BadCase kBadCases[] = {
    {"BadJson", {{"L.json", "{\"template\": {\n  \"name\": \"x\"\n  \"tag\": \"y\"}}"}}, "L", {"L.json:3: bad JSON"}},
    {"KeyGivenTwice", {{"L.json", "{\"template\": {\"name\": \"a\",\n \"name\": \"b\"}}"}}, "L", {"L.json:2:", "given twice"}},
    {"WrongFieldType",
     {{"L.json", "{\"template\": {\"components\": [\n  {\"type\": \"LoaderProbe\",\n   \"speed\": \"fast\"}]}}"}},
     "L",
     {"L.json:3: field \"speed\" of LoaderProbe: expected a number, got a string"}},
    {"IntegerGivenAFraction", {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"laps\": 1.5}]}}"}}, "L",
     {"L.json:1: field \"laps\"", "expected an integer"}},
    {"UnknownComponent", {{"L.json", "{\"template\": {\n\"components\": [{\"type\": \"Nope\"}]}}"}}, "L",
     {"L.json:2: unknown component type \"Nope\""}},
    {"UnknownField", {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\",\n \"sped\": 1}]}}"}}, "L",
     {"L.json:2: LoaderProbe has no field \"sped\""}},
    {"UnknownNodeKey", {{"L.json", "{\"template\": {\"positon\": [0, 0, 0]}}"}}, "L", {"L.json:1:", "unknown object key \"positon\""}},
    {"StateFieldSet", {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"goCalls\": 2}]}}"}}, "L",
     {"field \"goCalls\" of LoaderProbe is the component's own state"}},
    {"EnabledOnAComponentThatIsNoBehaviour",
     {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderButton\", \"enabled\": false}]}}"}}, "L",
     {"LoaderButton cannot be enabled or disabled"}},
    {"MissingMaterial",
     {{"L.json", "{\"template\": {\"components\": [\n{\"type\": \"LoaderProbe\", \"material\": \"Mats/None\"}]}}"}}, "L",
     {"L.json:2: field \"material\" of LoaderProbe: cannot load material \"Mats/None\"", "no file Mats/None.json"}},
    {"MissingClip", {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"clip\": \"Clips/None\"}]}}"}}, "L",
     {"field \"clip\"", "no clip \"Clips/None\""}},
    {"MissingNestedTemplate", {{"L.json", "{\"template\": {\"children\": [\n {\"template\": \"Prefabs/None\"}]}}"}}, "L",
     {"L.json:2: nested template \"Prefabs/None\"", "no file Prefabs/None.json"}},
    {"ReferenceThatDoesNotResolve",
     {{"L.json", "{\"template\": {\"children\": [{\"name\": \"Body\"}],\n \"components\": [{\"type\": \"LoaderProbe\", \"target\": "
                 "\"Body/Missing\"}]}}"}},
     "L",
     {"L.json:2: field \"target\" of LoaderProbe: no object at path \"Body/Missing\""}},
    {"ComponentReferenceToAnObjectWithoutIt",
     {{"L.json", "{\"template\": {\"children\": [{\"name\": \"Body\"}],\n \"components\": [{\"type\": \"LoaderProbe\", \"partner\": "
                 "\"Body\"}]}}"}},
     "L",
     {"L.json:2: field \"partner\" of LoaderProbe: object \"Body\" has no LoaderProbe"}},
    {"NestedTemplateIncludesItself",
     {{"A.json", "{\"template\": {\"children\": [{\"template\": \"B\"}]}}"},
      {"B.json", "{\"template\": {\"children\": [\n{\"template\": \"A\"}]}}"}},
     "A",
     {"B.json:2: nested template \"A\"", "includes itself: A -> B -> A"}},
    {"OutOfRangeEnum", {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"mode\": \"Bounce\"}]}}"}}, "L",
     {"field \"mode\" of LoaderProbe: \"Bounce\" is not one of Loop, Reverse, Stop"}},
    {"ColourChannelOutOfRange",
     {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"tint\": [255, 0, 0]}]}}"}}, "L",
     {"field \"tint\"", "outside 0..1"}},
    {"PathLeavingTheRoot",
     {{"L.json", "{\"template\": {\"children\": [{\"template\": \"../outside\"}]}}"}}, "L",
     {"L.json:1: nested template \"../outside\"", "would leave the content root"}},
    {"AbsolutePath", {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\", \"spawn\": \"/etc/passwd\"}]}}"}}, "L",
     {"field \"spawn\"", "is refused: it is absolute"}},
    {"OverridePathNamesNothing",
     {{"P.json", kPrefab}, {"L.json", "{\"template\": {\"children\": [{\"template\": \"P\",\n \"overrides\": {\"Legs\": {}}}]}}"}},
     "L",
     {"L.json:2: override path \"Legs\" names no object"}},
    {"OverrideOfAMissingComponent",
     {{"P.json", kPrefab},
      {"L.json", "{\"template\": {\"children\": [{\"template\": \"P\", \"overrides\": {\"Body\": {\"components\": {\"LoaderButton\": "
                 "{}}}}}]}}"}},
     "L",
     {"object \"Body\" of the nested template has no LoaderButton"}},
    {"BindingToAnUnknownOperation",
     {{"L.json", "{\"template\": {\"children\": [{\"name\": \"Game\", \"components\": [{\"type\": \"LoaderProbe\"}]}],\n"
                 "\"components\": [{\"type\": \"LoaderButton\", \"targets\": [\"Game\"], \"operations\": [\"LoaderProbe.Stop\"]}]}}"}},
     "L",
     {"L.json:2: LoaderButton operation 0 \"LoaderProbe.Stop\": LoaderProbe has no operation \"Stop\""}},
    {"BindingToATargetWithoutTheComponent",
     {{"L.json", "{\"template\": {\"children\": [{\"name\": \"Game\"}],\n"
                 "\"components\": [{\"type\": \"LoaderButton\", \"targets\": [\"Game\"], \"operations\": [\"LoaderProbe.Go\"]}]}}"}},
     "L",
     {"object \"Game\" has no LoaderProbe"}},
    {"BindingCountsDiffer",
     {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderButton\", \"targets\": [\"\", \"\"], \"operations\": "
                 "[\"LoaderProbe.Go\"]}]}}"}},
     "L",
     {"binds 2 targets to 1 operations"}},
    {"WrongKindOfFile", {{"L.json", "{\"material\": {\"color\": [1, 1, 1]}}"}}, "L", {"L.json:1: expected a \"template\" file, found \"material\""}},
    {"MissingFile", {}, "Levels/Level 99", {"no file Levels/Level 99.json"}},
    {"NestedTooDeep", {{"L.json", "{\"template\": {\"children\": [" + std::string(5000, '[') + "]}}"}}, "L", {"L.json:1: nested deeper than"}},
};

class BadContent : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadContent, IsOneClearErrorNamingFileLineAndField) {
  const BadCase& c = GetParam();
  TempContent content;
  for (auto& [path, text] : c.files) content.write(path, text);
  auto resources = content.resources();
  try {
    resources->loadTemplate(c.load);
    FAIL() << "loaded without an error";
  } catch (const ContentError& e) {
    for (const std::string& fragment : c.expected) EXPECT_THAT(e.what(), HasSubstr(fragment));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadContent, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(BadContentReport, EveryErrorOfAFileIsReportedAtOnce) {
  TempContent content;
  // A number's error belongs to its own line, even when the line break follows it directly.
  content.write("L.json", "{\"template\": {\"components\": [\n{\"type\": \"LoaderProbe\", \"speed\": true, \"laps\": 2.5\n},\n"
                          "{\"type\": \"Nope\"}],\n\"children\": [{\"scale\": 2}]}}");
  try {
    content.resources()->loadTemplate("L");
    FAIL() << "loaded without an error";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("L.json:2: field \"speed\""));
    EXPECT_THAT(e.what(), HasSubstr("L.json:2: field \"laps\""));
    EXPECT_THAT(e.what(), HasSubstr("L.json:4: unknown component type"));
    EXPECT_THAT(e.what(), HasSubstr("L.json:5: \"scale\": expected [x, y, z]"));
  }
}

}  // namespace
}  // namespace bd::testing
