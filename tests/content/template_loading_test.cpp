// Templates from content files: every field kind, references inside instances, nested templates
// with overrides, caching and shadowing by extra roots.
#include <gtest/gtest.h>

#include "content_fixture.h"
#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/render/rendering.h"
#include "test_components.h"

namespace bd::testing {
namespace {

// Writes small JSON templates to a temporary folder, loads them through ContentResources,
// instantiates them in an engine and compares the objects and their LoaderProbe fields with the
// text. Objects are found by path from the instance's root, and a missing one throws, so a wrong
// path ends the test instead of dereferencing null. References are compared by address, which
// tells an instance's own object from its twin in another copy. Resources are made per test, so
// one test's cached templates do not reach another.
GameObject& childAt(GameObject& root, const std::string& path) {
  Transform* t = root.transform().find(path);
  if (!t) throw std::runtime_error("no child " + path);
  return t->gameObject();
}

// An empty path means the root itself, so probeAt(root, "") reads a probe on the instance's top
// object. Inactive objects and disabled components are found as well.
LoaderProbe& probeAt(GameObject& root, const std::string& path) {
  LoaderProbe* p = childAt(root, path).getComponent<LoaderProbe>();
  if (!p) throw std::runtime_error("no probe on " + path);
  return *p;
}

TEST(TemplateLoading, SetsEveryFieldKindAndNodeKey) {
  TempContent content;
  content.write("Mats/Gold.json", R"({"material": {"shader": "Unlit", "color": "#ff8000"}})");
  content.write("Sprites/Dot.json", R"({"sprite": {"shape": "circle", "size": [8, 8]}})");
  content.write("Prefabs/Spark.json", R"({"template": {"name": "Spark"}})");
  content.writeWav("clips/Beep.wav");
  // Object references are paths from the root of this file: "Body/Model" names a grandchild and ""
  // the root. Template, material, clip and sprite fields hold resource names without a file
  // extension.
  content.write("Levels/Kinds.json", R"({"template": {"name": "Root", "children": [
    {"name": "Body", "children": [{"name": "Model"}]},
    {"name": "Other", "components": [{"type": "LoaderProbe"}]},
    {"name": "Probe", "tag": "Player", "active": false, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "LoaderProbe", "enabled": false, "flag": true, "laps": 3, "speed": 2.5, "label": "hi",
                     "offset": [1, 2, 3], "tint": [0.5, 0.25, 1], "turn": [0, 90, 0], "mode": "Stop",
                     "target": "Body/Model", "anchor": "", "partner": "Other", "spawn": "Prefabs/Spark",
                     "material": "Mats/Gold", "clip": "Clips/Beep", "icon": "Sprites/Dot",
                     "waypoints": ["Body", "Body/Model"], "weights": [1, 0.5], "words": ["a", "b"]}]}
  ]}})");
  auto resources = content.resources();
  TemplatePtr level = resources->loadTemplate("Levels/Kinds");
  Engine engine;
  GameObject& root = engine.scene().instantiate(*level);

  GameObject& probeObject = childAt(root, "Probe");
  EXPECT_EQ(probeObject.tag(), "Player");
  EXPECT_FALSE(probeObject.activeSelf());
  EXPECT_EQ(probeObject.transform().localPosition(), Vec3(1, 2, 3));
  // The rotation is written in degrees but kept as a quaternion, so the angle read back is
  // compared with a tolerance.
  EXPECT_NEAR(probeObject.transform().localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(probeObject.transform().localScale(), Vec3(2, 2, 2));

  LoaderProbe& p = probeAt(root, "Probe");
  EXPECT_FALSE(p.enabled());
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.laps, 3);
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_EQ(p.label, "hi");
  EXPECT_EQ(p.offset, Vec3(1, 2, 3));
  // The file gives three numbers, and the missing alpha becomes 1.
  EXPECT_EQ(p.tint, (Color{0.5f, 0.25f, 1, 1}));
  // Two unit quaternions have a dot product of 1 when they are equal, which allows for rounding
  // without comparing four parts.
  EXPECT_NEAR(glm::dot(p.turn, quatFromEuler(Vec3(0, 90, 0))), 1.0f, 1e-5f);
  EXPECT_EQ(p.mode, LoopMode::Stop);
  EXPECT_EQ(p.target.get(), &childAt(root, "Body/Model"));
  EXPECT_EQ(p.anchor.get(), &root.transform());
  EXPECT_EQ(p.partner.get(), childAt(root, "Other").getComponent<LoaderProbe>());
  // Equal pointers, not just equal contents: the cache hands this call the template that the field
  // already holds.
  EXPECT_EQ(p.spawn, resources->loadTemplate("Prefabs/Spark"));
  ASSERT_TRUE(p.material);
  EXPECT_EQ(p.material->shader, ShaderKind::Unlit);
  // The green part of "#ff8000" is hex 80, which is 128 of 255, about 0.502.
  EXPECT_NEAR(p.material->color.g, 128 / 255.0f, 1e-6f);
  ASSERT_TRUE(p.clip);
  EXPECT_EQ(p.clip->name, "Beep");
  // The name "Clips/Beep" leads to the file Beep.wav in the clips folder, and the clip itself is
  // called just "Beep".
  EXPECT_EQ(std::filesystem::path(p.clip->file), content.root() / "clips/Beep.wav");
  ASSERT_TRUE(p.icon);
  EXPECT_EQ(p.icon->width, 8);
  ASSERT_EQ(p.waypoints.size(), 2u);
  EXPECT_EQ(p.waypoints[1].get(), &childAt(root, "Body/Model").transform());
  EXPECT_EQ(p.weights, (std::vector<float>{1, 0.5f}));
  EXPECT_EQ(p.words, (std::vector<std::string>{"a", "b"}));
}

class NestedTemplates : public ::testing::Test {
 protected:
  // The level places the same prefab twice: "Left" with only a name and position of its own,
  // "Right" with overrides and an extra child. Overrides are keyed by the prefab's own paths, with
  // "" for its root, so "Body/Model" still fits although "Body" is renamed to "Torso" beside it.
  // Values written in the level count from the level's root and use the new names, hence "Path"
  // for the anchor and "Right/Torso" for the hat.
  void SetUp() override {
    content.write("Prefabs/Runner.json", R"({"template": {"name": "Runner",
      "components": [{"type": "LoaderProbe", "target": "Body/Model", "speed": 1}],
      "children": [{"name": "Body", "children": [{"name": "Model", "components": [{"type": "LoaderProbe", "label": "model"}]}]}]}})");
    content.write("Levels/Two.json", R"({"template": {"name": "Level", "children": [
      {"name": "Path"},
      {"template": "Prefabs/Runner", "name": "Left", "position": [-1, 0, 0]},
      {"template": "Prefabs/Runner", "name": "Right",
       "overrides": {
         "": {"components": {"LoaderProbe": {"speed": 5, "anchor": "Path"}}},
         "Body": {"name": "Torso"},
         "Body/Model": {"active": false, "components": {"LoaderProbe": {"enabled": false, "label": "hidden"}}}},
       "children": [{"name": "Hat", "components": [{"type": "LoaderProbe", "target": "Right/Torso"}]}]}
    ]}})");
    resources = content.resources();
  }
  // Destroyed in reverse order: the engine with its instances first, then the resources, and the
  // folder they read from last.
  TempContent content;
  std::unique_ptr<ContentResources> resources;
  Engine engine;
};

TEST_F(NestedTemplates, OwnKeysAndOverridesChangeOnlyTheirCopy) {
  GameObject& level = engine.scene().instantiate(*resources->loadTemplate("Levels/Two"));
  EXPECT_EQ(childAt(level, "Left").transform().localPosition(), Vec3(-1, 0, 0));
  // "Left" comes from the same prefab as "Right" and still has the prefab's speed of 1, so the
  // override of 5 did not write into the shared template.
  EXPECT_FLOAT_EQ(probeAt(level, "Left").speed, 1.0f);
  // A reference that no file sets stays null.
  EXPECT_FALSE(probeAt(level, "Left").anchor);
  EXPECT_TRUE(childAt(level, "Left/Body/Model").activeSelf());
  EXPECT_EQ(probeAt(level, "Left/Body/Model").label, "model");

  EXPECT_FLOAT_EQ(probeAt(level, "Right").speed, 5.0f);
  EXPECT_EQ(probeAt(level, "Right").anchor.get(), &childAt(level, "Path").transform());
  EXPECT_FALSE(childAt(level, "Right/Torso/Model").activeSelf());
  EXPECT_FALSE(probeAt(level, "Right/Torso/Model").enabled());
  EXPECT_EQ(probeAt(level, "Right/Torso/Model").label, "hidden");
  EXPECT_EQ(probeAt(level, "Right/Hat").target.get(), &childAt(level, "Right/Torso"));
}

TEST_F(NestedTemplates, ReferencesResolveToEachInstancesOwnObjects) {
  // One template and two instances: each lookup below starts at its own instance's root, so a
  // reference into the other copy would have a different address.
  TemplatePtr t = resources->loadTemplate("Levels/Two");
  GameObject& first = engine.scene().instantiate(*t);
  GameObject& second = engine.scene().instantiate(*t);
  // The prefab's own reference follows its copy, even where the level renamed the parent.
  EXPECT_EQ(probeAt(first, "Left").target.get(), &childAt(first, "Left/Body/Model"));
  EXPECT_EQ(probeAt(first, "Right").target.get(), &childAt(first, "Right/Torso/Model"));
  EXPECT_EQ(probeAt(second, "Left").target.get(), &childAt(second, "Left/Body/Model"));
  EXPECT_EQ(probeAt(second, "Right").anchor.get(), &childAt(second, "Path").transform());
}

// References written in a file name objects from that file's root, whichever depth its objects end
// up at: a prefab inside a prefab, placed deep in a level, with an override that points back up.
TEST_F(NestedTemplates, ReferencesHoldAtAnyDepthOfNesting) {
  // Both files are written after SetUp made the resources; a file only has to exist by the time it
  // is first loaded. The override gives the runner's model the target "", and since it is written
  // in the rig's file, it means the rig's root and not the runner's or the level's.
  content.write("Prefabs/Rig.json", R"({"template": {"name": "Rig",
    "components": [{"type": "LoaderProbe", "target": "Mount/Runner/Body/Model", "anchor": ""}],
    "children": [
      {"name": "Mount", "children": [{"template": "Prefabs/Runner", "name": "Runner",
        "overrides": {"Body/Model": {"components": {"LoaderProbe": {"target": ""}}}}}]},
      {"name": "Switch", "components": [{"type": "LoaderButton", "targets": ["Mount/Runner"], "operations": ["LoaderProbe.Go"]}]}]}})");
  content.write("Levels/Deep.json", R"({"template": {"name": "Level", "children": [
    {"name": "Group", "children": [{"name": "Slot", "children": [{"template": "Prefabs/Rig", "name": "Rig"}]}]},
    {"name": "Panel", "children": [{"name": "Button", "components": [
      {"type": "LoaderButton", "targets": ["Group/Slot/Rig/Mount/Runner/Body/Model"], "operations": ["LoaderProbe.Go"]}]}]}]}})");
  GameObject& level = engine.scene().instantiate(*resources->loadTemplate("Levels/Deep"));
  struct Case {
    const char* holder;
    const char* target;  // "" for the level itself
  };
  // One row for each place a reference is written: the rig's own field, the runner's own field,
  // and the rig's override on the runner's model. In the second row the runner's "Body/Model"
  // gains the prefix "Group/Slot/Rig/Mount/Runner" from where the runner ended up.
  const Case targets[] = {
      {"Group/Slot/Rig", "Group/Slot/Rig/Mount/Runner/Body/Model"},
      {"Group/Slot/Rig/Mount/Runner", "Group/Slot/Rig/Mount/Runner/Body/Model"},
      {"Group/Slot/Rig/Mount/Runner/Body/Model", "Group/Slot/Rig"},
  };
  for (const Case& c : targets) {
    SCOPED_TRACE(c.holder);
    EXPECT_EQ(probeAt(level, c.holder).target.get(), &childAt(level, c.target));
  }
  EXPECT_EQ(probeAt(level, "Group/Slot/Rig").anchor.get(), &childAt(level, "Group/Slot/Rig").transform());
  const auto* inRig = childAt(level, "Group/Slot/Rig/Switch").getComponent<LoaderButton>();
  // Checked with ASSERT because the next line indexes the list.
  ASSERT_EQ(inRig->targets.size(), 1u);
  EXPECT_EQ(inRig->targets[0].get(), &childAt(level, "Group/Slot/Rig/Mount/Runner"));
  const auto* inLevel = childAt(level, "Panel/Button").getComponent<LoaderButton>();
  ASSERT_EQ(inLevel->targets.size(), 1u);
  EXPECT_EQ(inLevel->targets[0].get(), &childAt(level, "Group/Slot/Rig/Mount/Runner/Body/Model"));

  // A binding deep in a file is checked against the object its path names from that file's root.
  content.write("Levels/Unbound.json", R"({"template": {"name": "Level", "children": [
    {"name": "Group", "children": [{"name": "Plain"}]},
    {"name": "Panel", "children": [{"name": "Button", "components": [
      {"type": "LoaderButton", "targets": ["Group/Plain"], "operations": ["LoaderProbe.Go"]}]}]}]}})");
  // Caught by hand rather than with EXPECT_THROW, as the message matters too: it must name the
  // path as the file writes it and the component that is missing. The binding is refused at load,
  // before there is any instance.
  try {
    resources->loadTemplate("Levels/Unbound");
    ADD_FAILURE() << "a binding to an object without the component loaded";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("object \"Group/Plain\" has no LoaderProbe"), std::string::npos) << e.what();
  }
}

TEST_F(NestedTemplates, LoadsAreCachedAndExtraRootsShadowTheBase) {
  // Compares pointers: the second load returns the same template and does not build an equal one.
  EXPECT_EQ(resources->loadTemplate("Levels/Two"), resources->loadTemplate("Levels/Two"));

  TempContent extra;
  // Keeps "Body/Model" and its probe, because the overrides in Levels/Two name them.
  extra.write("Prefabs/Runner.json", R"({"template": {"name": "Runner", "components": [{"type": "LoaderProbe", "speed": 9}],
    "children": [{"name": "Body", "children": [{"name": "Model", "components": [{"type": "LoaderProbe"}]}]}]}})");
  // The first root that has a file wins: the runner comes from extra, while Levels/Two, which
  // extra lacks, still comes from content. This is a second ContentResources with its own cache,
  // so the runner already loaded through resources does not get in the way.
  ContentResources shadowed({extra.root(), content.root()}, content.root() / "clips");
  GameObject& level = engine.scene().instantiate(*shadowed.loadTemplate("Levels/Two"));
  EXPECT_FLOAT_EQ(probeAt(level, "Left").speed, 9.0f);
  // The base runner sets a target and the shadowing one does not. The null shows that the whole
  // file is replaced, not merged field by field.
  EXPECT_FALSE(probeAt(level, "Left").target);
}

// A loaded template configures its components from the prepared objects it keeps itself: a copy of
// it still sets every field after the resources that read it, and their caches, are gone.
TEST(TemplateLoading, ACopyConfiguresItsInstancesAfterItsResourcesAreGone) {
  TempContent content;
  // The label is long so that its characters live on the heap: a copy that merely pointed at the
  // loader's text would be left with freed memory.
  content.write("Levels/Kept.json", R"({"template": {"name": "Kept", "children": [{"name": "Other"}],
    "components": [{"type": "LoaderProbe", "laps": 7, "label": "a label too long to sit inside the string", "target": "Other",
                    "words": ["first", "second"]}]}})");
  // Declared outside the block, so it outlives both the resources and the shared template it is
  // copied from.
  Template copy;
  {
    auto resources = content.resources();
    copy = *resources->loadTemplate("Levels/Kept");
  }
  Engine engine;
  GameObject& root = engine.scene().instantiate(copy);
  LoaderProbe& p = probeAt(root, "");
  EXPECT_EQ(p.laps, 7);
  EXPECT_EQ(p.label, "a label too long to sit inside the string");
  EXPECT_EQ(p.target.get(), &childAt(root, "Other"));
  EXPECT_EQ(p.words, (std::vector<std::string>{"first", "second"}));
}

TEST(TemplateFields, ATemplateMayNameItselfOrItsReferrer) {
  TempContent content;
  // The field refers to a template that is still being read when its name comes up. It only holds
  // a reference, so making an instance does not go on to spawn further ones.
  content.write("Prefabs/Burst.json", R"({"template": {"components": [{"type": "LoaderProbe", "spawn": "Prefabs/Burst"}]}})");
  content.write("Prefabs/A.json", R"({"template": {"name": "A", "components": [{"type": "LoaderProbe", "spawn": "Prefabs/B"}]}})");
  content.write("Prefabs/B.json", R"({"template": {"name": "B", "components": [{"type": "LoaderProbe", "spawn": "Prefabs/A"}]}})");
  auto resources = content.resources();
  Engine engine;

  TemplatePtr burst = resources->loadTemplate("Prefabs/Burst");
  EXPECT_EQ(engine.scene().instantiate(*burst).getComponent<LoaderProbe>()->spawn, burst);

  // A names B and B names A. Following the fields from an instance of A through B has to end at
  // the very template loaded here, not at a second reading of it.
  TemplatePtr a = resources->loadTemplate("Prefabs/A");
  LoaderProbe* fromA = engine.scene().instantiate(*a).getComponent<LoaderProbe>();
  ASSERT_TRUE(fromA->spawn);
  EXPECT_EQ(fromA->spawn->root.name, "B");
  LoaderProbe* fromB = engine.scene().instantiate(*fromA->spawn).getComponent<LoaderProbe>();
  EXPECT_EQ(fromB->spawn, a);
}

TEST(TemplateFields, AFailedLoadLeavesNoHalfReadTemplateBehind) {
  TempContent content;
  // "laps" takes a whole number, so "many" breaks A; B's own text has no mistake.
  content.write("Prefabs/A.json", R"({"template": {"components": [{"type": "LoaderProbe", "spawn": "Prefabs/B", "laps": "many"}]}})");
  content.write("Prefabs/B.json", R"({"template": {"components": [{"type": "LoaderProbe", "spawn": "Prefabs/A"}]}})");
  auto resources = content.resources();
  EXPECT_THROW(resources->loadTemplate("Prefabs/A"), ContentError);
  // B read fine while A was being read, but it points at the broken A: it must not load either.
  try {
    resources->loadTemplate("Prefabs/B");
    ADD_FAILURE() << "B loaded although the template it spawns is broken";
  } catch (const ContentError& e) {
    // B's file has no "laps", so a message naming that field can only come from A. It shows that B
    // was refused for what it refers to.
    EXPECT_NE(std::string(e.what()).find("\"laps\""), std::string::npos) << e.what();
  }
}

TEST(TemplateBindings, OperationsBoundToTargetsLoad) {
  TempContent content;
  // An operation is written as component type, dot, name. "Game" carries a LoaderProbe, so this
  // binding passes the check at load; a target without that component makes loading fail.
  content.write("Screens/Start.json", R"({"template": {"children": [
    {"name": "Game", "components": [{"type": "LoaderProbe"}]},
    {"name": "Play", "components": [{"type": "LoaderButton", "targets": ["Game"], "operations": ["LoaderProbe.Go"]}]}
  ]}})");
  auto resources = content.resources();
  Engine engine;
  GameObject& screen = engine.scene().instantiate(*resources->loadTemplate("Screens/Start"));
  auto* button = childAt(screen, "Play").getComponent<LoaderButton>();
  ASSERT_EQ(button->targets.size(), 1u);
  // The target becomes a reference to this instance's object, while the operation stays the text
  // from the file.
  EXPECT_EQ(button->targets[0].get(), &childAt(screen, "Game"));
  EXPECT_EQ(button->operations, (std::vector<std::string>{"LoaderProbe.Go"}));
}

}  // namespace
}  // namespace bd::testing
