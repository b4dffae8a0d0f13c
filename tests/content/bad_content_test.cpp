// Malformed content: each case is one clear ContentError naming file, line and what is wrong, and
// never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "content_fixture.h"
#include "test_components.h"

namespace bd::testing {
namespace {

using ::testing::HasSubstr;

// One malformed set of files and the message it must produce. The files are written into an empty
// content root, and load names the template without its .json ending. Each fragment in expected
// must occur somewhere in the one message, while the rest of the wording stays free.
struct BadCase {
  const char* name;
  std::map<std::string, std::string> files;  // relative path -> text
  const char* load;                          // template path loaded
  std::vector<std::string> expected;         // fragments of the message ("File.json:3: ...")
};

// GoogleTest calls this when it prints a parameter, so a failure shows the case name instead of a
// dump of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The well-formed template that the override cases nest: a root with a LoaderProbe and a bare
// child named Body. It has no object Legs and no LoaderButton, which is what those cases ask for.
// It must stay above the table, because objects at this level are initialised in the order they
// are written.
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
    // Content that would crash or hang the game.
    {"BoxColliderPastTheTileCap",
     {{"L.json", "{\"template\": {\"components\": [\n{\"type\": \"BoxCollider\", \"size\": [4000, 4000, 4000]}]}}"}}, "L",
     {"L.json:2: field \"size\" of BoxCollider: a box collider of size [4000, 4000, 4000] would take more than 16384 tiles"}},
    {"BoxColliderWhoseTileCountOverflows",
     {{"L.json", "{\"template\": {\"components\": [{\"type\": \"BoxCollider\", \"size\": [1e9, 1e9, 1e9]}]}}"}}, "L",
     {"L.json:1: field \"size\" of BoxCollider", "more than 16384 tiles"}},
    {"BurstWhosePieceIsItsOwnTemplate",
     {{"B.json", "{\"template\": {\"components\": [\n{\"type\": \"Burst\", \"piece\": \"B\"}]}}"}}, "B",
     {"B.json:2: field \"piece\" of Burst: spawns template \"B\" again while it is being made: \"B\" -> \"B\""}},
    {"BurstsThatSpawnEachOther",
     {{"A.json", "{\"template\": {\"components\": [{\"type\": \"Burst\", \"piece\": \"B\"}]}}"},
      {"B.json", "{\"template\": {\"children\": [{\"components\": [\n{\"type\": \"Burst\", \"piece\": \"A\"}]}]}}"}},
     "A",
     {"B.json:2: field \"piece\" of Burst: spawns template \"A\" again", "\"A\" -> \"B\" -> \"A\""}},
    {"LevelHoldingASelfSpawningBurst",
     {{"B.json", "{\"template\": {\"components\": [{\"type\": \"Burst\", \"piece\": \"B\"}]}}"},
      {"L.json", "{\"template\": {\"children\": [{\"template\": \"B\"}]}}"}},
     "L",
     {"B.json:1: field \"piece\" of Burst: spawns template \"B\" again"}},
    {"BurstOfTwoBillionPieces",
     {{"L.json", "{\"template\": {\"components\": [{\"type\": \"Burst\", \"count\": 2000000000}]}}"}}, "L",
     {"L.json:1: field \"count\" of Burst: a burst has 0 to 1000 pieces, not 2000000000"}},
    {"FloatPastTheLargestContentNumber",
     {{"L.json", "{\"template\": {\"components\": [\n{\"type\": \"LoaderProbe\", \"speed\": 1e308}]}}"}}, "L",
     {"L.json:2: field \"speed\" of LoaderProbe: number 1e+308 is out of range (at most 1e+09 either way)"}},
    {"VectorPastAFloat", {{"L.json", "{\"template\": {\n\"position\": [0, 1e39, 0]}}"}}, "L",
     {"L.json:2: \"position\": number 1e+39 is out of range"}},
    {"NumberOverflow", {{"L.json", "{\"template\": {\"components\": [{\"type\": \"LoaderProbe\",\n \"speed\": 1e999}]}}"}}, "L",
     {"L.json:2: bad JSON", "number overflow"}},
};

// Runs the same test body once per row of the table, so one bad row fails alone and the others
// still run.
class BadContent : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadContent, IsOneClearErrorNamingFileLineAndField) {
  const BadCase& c = GetParam();
  // A fresh root for each case; many rows use the name L.json and must not see each other's files.
  TempContent content;
  for (auto& [path, text] : c.files) content.write(path, text);
  auto resources = content.resources();
  try {
    resources->loadTemplate(c.load);
    // FAIL() records the failure and returns from the test, so the catch below does not see it. An
    // exception of any other type leaves the try block and fails the test as well, which holds the
    // loader to ContentError.
    FAIL() << "loaded without an error";
  } catch (const ContentError& e) {
    for (const std::string& fragment : c.expected) EXPECT_THAT(e.what(), HasSubstr(fragment));
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, BadContent, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Templates written as a chain: F0 nests F1 nests F2 ... up to F<count - 1>.
void writeNestingChain(const TempContent& content, int count) {
  // Writes all files but the last, each nesting the next. With count 3, F0 nests F1 and F1 nests
  // F2, and the line after the loop writes F2 as an empty template that ends the chain. The count
  // must be at least 1.
  for (int i = 0; i + 1 < count; ++i)
    content.write("F" + std::to_string(i) + ".json", "{\"template\": {\"children\": [{\"template\": \"F" + std::to_string(i + 1) + "\"}]}}");
  content.write("F" + std::to_string(count - 1) + ".json", "{\"template\": {}}");
}

TEST(TemplateLimits, NestingPastTheDepthLimitIsAnErrorAndWithinItLoads) {
  TempContent content;
  // Writes exactly kMaxTemplateDepth files, F0 being the first, so the deepest one is the last
  // that may still be read.
  writeNestingChain(content, static_cast<int>(kMaxTemplateDepth));
  EXPECT_NO_THROW(content.resources()->loadTemplate("F0")) << "exactly at the limit";
  TempContent deep;
  // Far beyond the limit, so a loader that recursed without counting would go 4000 files down.
  writeNestingChain(deep, 4000);
  try {
    deep.resources()->loadTemplate("F0");
    FAIL() << "loaded 4000 files deep";
  } catch (const ContentError& e) {
    // The message starts at the file that was asked for and also names the one where reading
    // stopped. F0 counts as depth 0, so F32 is the first file 32 templates deep, and nothing after
    // it needs to be read.
    EXPECT_THAT(e.what(), HasSubstr("F0.json:1: nested template \"F1\""));
    EXPECT_THAT(e.what(), HasSubstr("template \"F32\" is read 32 templates deep, past the limit"));
  }
}

TEST(TemplateLimits, AFanOutPastTheObjectBudgetIsOneErrorBeforeItIsBuilt) {
  TempContent content;
  // Ten levels of ten copies each would be ten billion objects.
  std::string tens = "[";
  // Builds a JSON list of ten nested templates. The @ is a placeholder for the level number, and a
  // comma goes before each entry but the first.
  for (int i = 0; i < 10; ++i) tens += std::string(i ? ", " : "") + "{\"template\": \"T@\"}";
  tens += "]";
  for (int level = 0; level < 10; ++level) {
    std::string children = tens;
    // Replaces each @ with the number of the next level, so T0 holds ten copies of T1, T1 ten of
    // T2, and so on. The loop ends because the digits put in contain no @.
    for (size_t at; (at = children.find('@')) != std::string::npos;) children.replace(at, 1, std::to_string(level + 1));
    content.write("T" + std::to_string(level) + ".json", "{\"template\": {\"children\": " + children + "}}");
  }
  // The empty leaf that ends the fan-out, since T9 nests T10.
  content.write("T10.json", "{\"template\": {}}");
  try {
    content.resources()->loadTemplate("T0");
    FAIL() << "built the fan-out";
  } catch (const ContentError& e) {
    // The files themselves are few and small; only the number of objects they multiply into is too
    // large. The loader therefore has to count before it builds, or this test would run out of
    // memory instead of failing cleanly.
    EXPECT_THAT(e.what(), HasSubstr("the template would hold more than 100000 objects"));
  }
  // T6 is one object holding 10 of T7, 100 of T8, 1000 of T9 and 10000 of T10, which makes 11111.
  // One level higher, T5 would come to 111111 and pass the limit of 100000.
  EXPECT_NO_THROW(content.resources()->loadTemplate("T6")) << "11111 objects are within the budget";
}

// The counterpart to the burst cases in the table: a burst may spawn a template that bursts, as
// long as the chain does not come back to a template still being made.
TEST(TemplateLimits, ABurstThatSpawnsBurstsIsFine) {
  TempContent content;
  content.write("Spark.json", "{\"template\": {\"components\": [{\"type\": \"Burst\", \"count\": 3}]}}");
  content.write("Firework.json", "{\"template\": {\"components\": [{\"type\": \"Burst\", \"piece\": \"Spark\"}]}}");
  // Holds Firework twice side by side. A check that remembered every template seen, rather than
  // those being made at the moment, would take the second one for a loop.
  content.write("Show.json", "{\"template\": {\"children\": [{\"template\": \"Firework\"}, {\"template\": \"Firework\"}]}}");
  auto resources = content.resources();
  EXPECT_NO_THROW(resources->loadTemplate("Show"));
  // Loaded again from the same resources after Show has already used it, so nothing left over from
  // the first load may count as a loop.
  EXPECT_NO_THROW(resources->loadTemplate("Firework"));
}

TEST(ContentRoots, ALinkThatLeadsOutsideTheRootIsRefusedOneInsideIsFollowed) {
  TempContent outside;
  outside.write("Secret.json", "{\"template\": {\"name\": \"Secret\"}}");
  // The text is not a picture, so a loader that followed the link and tried to decode it would
  // report something other than the message expected below.
  outside.write("Picture.png", "not read");
  TempContent content;
  content.write("Real/Inside.json", "{\"template\": {\"name\": \"Inside\"}}");
  std::filesystem::create_symlink(outside.root() / "Secret.json", content.root() / "Secret.json");
  std::filesystem::create_directories(content.root() / "Sprites");
  std::filesystem::create_symlink(outside.root() / "Picture.png", content.root() / "Sprites" / "Picture.png");
  // Links a whole directory. In Elsewhere/Secret the last part of the path is an ordinary file, so
  // a check of the file alone would miss that the path leaves the root.
  std::filesystem::create_directory_symlink(outside.root(), content.root() / "Elsewhere");
  // The permitted case: this link stays inside the root, so a loader that refused links altogether
  // would fail the last check.
  std::filesystem::create_symlink(content.root() / "Real" / "Inside.json", content.root() / "Alias.json");
  auto resources = content.resources();
  for (const char* path : {"Secret", "Elsewhere/Secret"}) {
    // Adds the path to any failure in this pass, which would otherwise not show which of the two
    // links was followed.
    SCOPED_TRACE(path);
    try {
      resources->loadTemplate(path);
      // Unlike FAIL(), this does not return, so the second path, the picture and the inner link
      // are still checked.
      ADD_FAILURE() << "loaded a file from outside the root";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr("leads outside its content root"));
    }
  }
  try {
    resources->loadSprite("Sprites/Picture");
    ADD_FAILURE() << "loaded a picture from outside the root";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("leads outside its content root"));
  }
  // The name comes from the file the link points to, which shows that the link was followed and
  // its target read.
  EXPECT_EQ(resources->loadTemplate("Alias")->root.name, "Inside");
}

TEST(Pictures, APictureLargerThanTheCapIsRefusedFromItsHeader) {
  TempContent content;
  // A PNG signature and an IHDR chunk claiming 20000 x 20000 grey pixels (1.6 GB once decoded to
  // RGBA): nothing after it.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x00\0\0\0\0\0\0\0", 33);
  // The length 33 is given explicitly above because the data holds zero bytes, and a string built
  // from the bare literal would stop at the first one.
  content.write("Sprites/Huge.png", png);
  try {
    content.resources()->loadSprite("Sprites/Huge");
    FAIL() << "decoded it";
  } catch (const ContentError& e) {
    // The file ends after its header, so a loader that decoded first would complain about missing
    // data. Getting the size message shows that the dimensions were checked before any pixels were
    // read or memory taken for them.
    EXPECT_THAT(e.what(), HasSubstr("Huge.png: a picture of 20000 x 20000 pixels is larger than 4096 x 4096"));
  }
}

// The loader must gather the errors of a file and throw them together, so an author can correct
// them in one pass.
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
