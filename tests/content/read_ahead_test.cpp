// Templates read ahead of their use, a piece a frame: the level that comes of it is the one a fresh
// read gives, its load takes it without reading the files again, a faulty file is still reported
// by its load in the same words, and asking for another template drops the unfinished one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "content_fixture.h"
#include "test_components.h"
#include "platform/bindings/headless/dump.h"
#include "platform/bindings/headless/trace_writer.h"
#include "platform/engine.h"

namespace bd::testing {
namespace {

// Reads path ahead to the end; the pieces it took.
int readAheadFully(Resources& resources, const std::string& path) {
  resources.readAhead(path);
  int pieces = 0;
  while (resources.stepAhead()) ++pieces;
  return pieces;
}

// Every object of an instance in tree order: its pose, then each component with its fields.
std::vector<std::string> describeTree(const GameObject& root) {
  std::vector<std::string> out;
  std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
    out.push_back(traceEventToJson(TraceEvent{0, 0, "object", dumpObject(o)}) + " tag=" + o.tag());
    for (const auto& c : o.components()) out.push_back(traceEventToJson(TraceEvent{0, 0, "component", dumpComponent(*c)}));
    for (int i = 0; i < o.transform().childCount(); ++i) walk(const_cast<Transform&>(o.transform()).child(i)->gameObject());
  };
  walk(root);
  return out;
}

std::vector<std::string> instanceOf(const TemplatePtr& level) {
  Engine engine;
  return describeTree(engine.scene().instantiate(*level));
}

class ShippedLevelReadAhead : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevelReadAhead, BuildsWhatAFreshReadBuilds) {
  const std::string path = "Levels/Level " + std::to_string(GetParam());
  ContentResources fresh{ContentResources::baseRoots(), baseClipsDir()};
  ContentResources ahead{ContentResources::baseRoots(), baseClipsDir()};
  EXPECT_GE(readAheadFully(ahead, path), 3) << "a frame's wait, the file, each new template's file and preparation, the engine's template";
  EXPECT_EQ(ahead.readingAhead(), "");
  const std::vector<std::string> expected = instanceOf(fresh.loadTemplate(path));
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(instanceOf(ahead.loadTemplate(path)), expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelReadAhead, ::testing::Values(1, 10, 20));

// The win screen of a level reads the next one ahead while the last one's templates are loaded: no
// piece of it allocates more than a frame may, however many prefabs the next level uses for the
// first time, and the level it reads is the one a fresh read gives.
class ShippedLevelTransition : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevelTransition, NoPieceAllocatesMoreThanAFrameMayAndTheLevelIsAFreshRead) {
  const std::string next = "Levels/Level " + std::to_string(GetParam() + 1);
  ContentResources resources{ContentResources::baseRoots(), baseClipsDir()};
  resources.loadTemplate("Levels/Level " + std::to_string(GetParam()));
  resources.readAhead(next);
  std::vector<long> pieces;
  for (bool more = true; more;) {
    AllocationCounter counter;
    more = resources.stepAhead();
    pieces.push_back(counter.count());
  }
  EXPECT_GE(pieces.size(), 4u) << "the file, its preparation and its template each in a piece of its own";
  if (allocationsCounted()) {
    EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), 64) << ::testing::PrintToString(pieces);
  }
  ContentResources fresh{ContentResources::baseRoots(), baseClipsDir()};
  EXPECT_EQ(instanceOf(resources.loadTemplate(next)), instanceOf(fresh.loadTemplate(next)));
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelTransition, ::testing::Range(1, 21),
                         [](const ::testing::TestParamInfo<int>& i) { return "From" + std::to_string(i.param); });

// The engine's template of a level made a piece at a time, as a read ahead makes it over frames:
// each piece allocates no more than a frame may, and the whole is the template made at once.
TEST(TemplateInPieces, EachPieceAllocatesLittleAndTheWholeIsTheTemplateMadeAtOnce) {
  const std::string path = "Levels/Level 20";
  ContentResources resources{ContentResources::baseRoots(), baseClipsDir()};
  const std::shared_ptr<const PreparedNode> prepared = resources.nestedTemplate(path);
  TemplateBuilder builder(prepared, path);
  int pieces = 0;
  long most = 0;
  for (bool whole = false; !whole; ++pieces) {
    AllocationCounter counter;
    whole = builder.build(64);
    most = std::max(most, counter.count());
  }
  EXPECT_GT(pieces, 20);
  if (allocationsCounted()) {
    EXPECT_LE(most, 64);
  }
  const auto inPieces = std::make_shared<const Template>(builder.take());
  EXPECT_EQ(instanceOf(inPieces), instanceOf(std::make_shared<const Template>(buildTemplate(prepared, path))));
}

class ReadAhead : public ::testing::Test {
 protected:
  TempContent content;
  std::unique_ptr<ContentResources> resources = content.resources();

  void SetUp() override {
    content.write("Prefabs/Bar.json",
                  R"({"template": {"name": "Bar", "components": [{"type": "LoaderProbe", "laps": 4, "spawn": "Prefabs/Spark"}]}})");
    content.write("Prefabs/Spark.json", R"({"template": {"name": "Spark"}})");
    content.write("Levels/A.json", R"({"template": {"name": "A", "children": [{"template": "Prefabs/Bar", "position": [1, 0, 0]}]}})");
    content.write("Levels/B.json", R"({"template": {"name": "B"}})");
    content.write("Prefabs/Tip.json", R"({"template": {"name": "Tip"}})");
    content.write("Prefabs/Tip2.json", R"({"template": {"name": "Tip2", "scale": [2, 2, 2]}})");
  }
  // What a load of path throws, or "" when it loads.
  static std::string loadError(Resources& r, const std::string& path) {
    try {
      r.loadTemplate(path);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(ReadAhead, ItsLoadTakesWhatWasReadWithoutReadingTheFilesAgain) {
  readAheadFully(*resources, "Levels/A");
  for (const char* file : {"Levels/A.json", "Prefabs/Bar.json", "Prefabs/Spark.json"}) content.write(file, "{ broken");
  ASSERT_EQ(loadError(*resources, "Levels/A"), "");
  const std::vector<std::string> tree = instanceOf(resources->loadTemplate("Levels/A"));
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_THAT(tree[1], ::testing::HasSubstr("\"localPosition\":[1.0,0.0,0.0]"));
  EXPECT_THAT(tree[2], ::testing::HasSubstr("\"laps\":4"));
  EXPECT_THAT(tree[2], ::testing::HasSubstr("Prefabs/Spark"));
  EXPECT_EQ(resources->loadTemplate("Prefabs/Spark")->root.name, "Spark") << "the spawn template named in a field, read ahead too";
}

// Level C uses four prefabs for the first time, so its preparation spans pieces; one of them names C
// in a field while C is still being read, so C is held empty for a while. Whatever comes between
// two pieces (a load of C or of a prefab it uses, a stop, another read ahead) gets what a fresh
// read gives, and C's load afterwards too: the field holds C itself, whole.
TEST_F(ReadAhead, WhatComesBetweenAnyTwoPiecesGetsWhatAFreshReadGives) {
  content.write("Prefabs/Back.json", R"({"template": {"name": "Back", "components": [{"type": "LoaderProbe", "spawn": "Levels/C"}],
                                          "children": [{"template": "Prefabs/Tip"}, {"template": "Prefabs/Tip2"}]}})");
  content.write("Levels/C.json", R"({"template": {"name": "C", "children": [{"template": "Prefabs/Bar"}, {"template": "Prefabs/Back"}]}})");
  const std::vector<std::string> expected = instanceOf(content.resources()->loadTemplate("Levels/C"));
  ASSERT_EQ(expected.size(), 7u) << "five objects and two probes";
  const std::vector<std::string> expectedTip2 = instanceOf(content.resources()->loadTemplate("Prefabs/Tip2"));
  struct Between {
    const char* name;
    std::function<void(ContentResources&)> act;
  };
  const std::vector<Between> betweens = {
      {"a load of C", [&](ContentResources& r) { EXPECT_EQ(instanceOf(r.loadTemplate("Levels/C")), expected); }},
      {"a load of a prefab it uses", [&](ContentResources& r) { EXPECT_EQ(instanceOf(r.loadTemplate("Prefabs/Tip2")), expectedTip2); }},
      {"a stop", [](ContentResources& r) { r.stopReadingAhead(); }},
      {"another read ahead", [](ContentResources& r) { r.readAhead("Levels/B"); }},
  };
  const int pieces = readAheadFully(*content.resources(), "Levels/C");
  ASSERT_GT(pieces, 8) << "the files of C and its four prefabs, and C's preparation over more than one piece";
  for (const Between& between : betweens)
    for (int before = 0; before <= pieces; ++before) {
      SCOPED_TRACE(std::string(between.name) + " after " + std::to_string(before) + " pieces");
      auto r = content.resources();
      r->readAhead("Levels/C");
      for (int i = 0; i < before; ++i) r->stepAhead();
      between.act(*r);
      while (r->stepAhead()) {
      }
      const TemplatePtr level = r->loadTemplate("Levels/C");
      EXPECT_EQ(instanceOf(level), expected);
      Engine engine;
      const auto* probe = engine.scene().instantiate(*level).transform().find("Back")->gameObject().getComponent<LoaderProbe>();
      ASSERT_NE(probe, nullptr);
      EXPECT_EQ(probe->spawn, level) << "the field holds C itself, filled in once read";
    }
}

TEST_F(ReadAhead, AReadLeftUnfinishedIsDroppedByAnotherOrByAStop) {
  resources->readAhead("Levels/A");
  EXPECT_TRUE(resources->stepAhead());
  resources->readAhead("Levels/B");
  EXPECT_EQ(resources->readingAhead(), "Levels/B");
  while (resources->stepAhead()) {
  }
  resources->readAhead("Levels/A");
  EXPECT_TRUE(resources->stepAhead());
  resources->stopReadingAhead();
  EXPECT_EQ(resources->readingAhead(), "");
  EXPECT_FALSE(resources->stepAhead());
  // Nothing of A was kept: its load reads the file as it now stands.
  content.write("Levels/A.json", R"({"template": {"name": "A2"}})");
  EXPECT_EQ(instanceOf(resources->loadTemplate("Levels/A")).size(), 1u);
  content.write("Levels/B.json", "{ broken");
  EXPECT_EQ(loadError(*resources, "Levels/B"), "") << "B was read to the end and kept";
}

// What is read is handed out without reading: nothing while the reading goes on, the template once
// it ends, and never one that its load would refuse.
TEST_F(ReadAhead, ATemplateIsHandedOutWithoutReadingOnlyOnceItsReadingEnds) {
  EXPECT_EQ(resources->templateIfRead("Levels/A"), nullptr) << "never asked for";
  resources->readAhead("Levels/A");
  while (resources->stepAhead()) EXPECT_EQ(resources->templateIfRead("Levels/A"), nullptr) << "still being read";
  EXPECT_EQ(resources->templateIfRead("Levels/A"), resources->loadTemplate("Levels/A"));
  resources->loadTemplate("Levels/B");
  EXPECT_EQ(resources->templateIfRead("Levels/B"), resources->loadTemplate("Levels/B")) << "read by a load";
  content.write("Prefabs/Burst.json", R"({"template": {"name": "Burst", "components": [{"type": "Burst", "piece": "Prefabs/Burst"}]}})");
  content.write("Levels/Bad.json", R"({"template": {"children": [{"template": "Prefabs/Burst"}]}})");
  readAheadFully(*resources, "Levels/Bad");
  EXPECT_NE(loadError(*resources, "Levels/Bad"), "");
  EXPECT_EQ(resources->templateIfRead("Levels/Bad"), nullptr) << "it spawns for ever";
}

TEST_F(ReadAhead, ATemplateAlreadyLoadedIsNotReadAgain) {
  resources->loadTemplate("Levels/B");
  resources->readAhead("Levels/B");
  EXPECT_EQ(resources->readingAhead(), "");
  EXPECT_FALSE(resources->stepAhead());
}

struct FaultCase {
  const char* name;
  const char* file;  // Levels/Bad.json as written, or null for no file
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReadAheadFault : public ReadAhead, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReadAheadFault, IsReportedByTheLoadAsWithoutReadingAhead) {
  if (GetParam().file) content.write("Levels/Bad.json", GetParam().file);
  content.write("Prefabs/Loop.json", R"({"template": {"name": "Loop", "children": [{"template": "Prefabs/Loop"}]}})");
  content.write("Prefabs/Burst.json", R"({"template": {"name": "Burst", "components": [{"type": "Burst", "piece": "Prefabs/Burst"}]}})");
  content.write("Prefabs/Odd.json", R"({"template": {"name": "Odd", "components": [{"type": "NoSuchThing"}]}})");
  // A chain of nested templates one past the depth limit when read from Bad, though not from its top.
  for (size_t i = 1; i < kMaxTemplateDepth; ++i)
    content.write("Prefabs/Deep" + std::to_string(i) + ".json",
                  R"({"template": {"children": [{"template": "Prefabs/Deep)" + std::to_string(i + 1) + R"("}]}})");
  content.write("Prefabs/Deep" + std::to_string(kMaxTemplateDepth) + ".json", R"({"template": {"name": "Bottom"}})");
  const std::string expected = loadError(*content.resources(), "Levels/Bad");
  ASSERT_NE(expected, "");
  readAheadFully(*resources, "Levels/Bad");
  EXPECT_EQ(loadError(*resources, "Levels/Bad"), expected);
  EXPECT_EQ(loadError(*resources, "Levels/Bad"), expected) << "and again on the next try";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadAheadFault,
    ::testing::Values(FaultCase{"NoFile", nullptr}, FaultCase{"BrokenJson", "{\"template\": {\"name\": \"Bad\",\n}"},
                      FaultCase{"NotATemplate", R"({"material": {"shader": "Unlit"}})"},
                      FaultCase{"UnknownComponent", R"({"template": {"components": [{"type": "NoSuchThing"}]}})"},
                      FaultCase{"MissingNestedTemplate", R"({"template": {"children": [{"template": "Prefabs/Gone"}]}})"},
                      FaultCase{"NestedTemplateIncludesItself", R"({"template": {"children": [{"template": "Prefabs/Loop"}]}})"},
                      FaultCase{"SpawnsForEver", R"({"template": {"children": [{"template": "Prefabs/Burst"}]}})"},
                      // The same faults met after other templates were prepared for the first time,
                      // so that the reading ahead has split the preparation before them.
                      FaultCase{"IncludesItselfAfterNewTemplates",
                                R"({"template": {"children": [{"template": "Prefabs/Bar"}, {"template": "Prefabs/Tip"}, {"template": "Prefabs/Loop"}]}})"},
                      FaultCase{"SpawnsForEverAfterNewTemplates",
                                R"({"template": {"children": [{"template": "Prefabs/Tip"}, {"template": "Prefabs/Burst"}]}})"},
                      FaultCase{"PastTheDepthLimitAfterNewTemplates",
                                R"({"template": {"children": [{"template": "Prefabs/Tip"}, {"template": "Prefabs/Deep1"}]}})"},
                      FaultCase{"AFaultyPrefabMetAgainInALaterPiece",
                                R"({"template": {"children": [{"template": "Prefabs/Odd"}, {"template": "Prefabs/Tip"},
                                                             {"template": "Prefabs/Tip2"}, {"template": "Prefabs/Odd"}]}})"},
                      FaultCase{"AFaultAfterATemplateNamesTheLevel",
                                R"({"template": {"children": [{"template": "Prefabs/Tip"}, {"components": [{"type": "LoaderProbe", "spawn": "Levels/Bad"}]},
                                                             {"template": "Prefabs/Tip2"}, {"template": "Prefabs/Odd"}]}})"}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace bd::testing
