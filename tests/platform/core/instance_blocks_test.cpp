// An instance's objects, and the components that can be, are built together in blocks: each part
// still ends exactly once, whether the instance goes whole, a part goes first, a part moves under
// an object that outlives the instance, or a part's lists outgrow the room they were built with.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/core/core_fixtures.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

using Ends = std::map<std::string, int>;

// Counts its own end under its object's name, read as it ends: the object must still be whole then.
struct Counted : Component {
  explicit Counted(Ends* ends) : ends_(ends) {}
  ~Counted() override { ++(*ends_)[gameObject().name()]; }
  Ends* ends_;
};

class InstanceBlocks : public ::testing::Test {
 public:
  Ends ends;  // outlives the engine
  Engine engine;
  Scene& scene = engine.scene();

  ComponentSpec counted() {
    return ComponentSpec{"Counted", [this] { return std::make_unique<Counted>(&ends); }, nullptr};
  }
  // The same component, built in the instance's block.
  ComponentSpec placedCounted() {
    ComponentSpec spec = counted();
    spec.placement = ComponentPlacement{sizeof(Counted), alignof(Counted), [this](void* at) -> Component* { return ::new (at) Counted(&ends); }};
    return spec;
  }
  // Root, with A (and its child A1), B and C; two counted components on each, one of them in the block.
  Template family() {
    Template t;
    t.path = "Tests/Blocks";
    t.root = testing::node("Root", {testing::node("A", {testing::node("A1")}), testing::node("B"), testing::node("C")});
    for (TemplateNode* n : {&t.root, &t.root.children[0], &t.root.children[0].children[0], &t.root.children[1], &t.root.children[2]})
      n->components = {counted(), placedCounted()};
    return t;
  }
  GameObject& part(GameObject& root, const char* path) { return root.transform().find(path)->gameObject(); }
  void frame() { runFrames(engine, 1); }
  // A destroyed object's memory is released in a later frame than the one it leaves in.
  void destroyAndSettle(GameObject& o) {
    scene.destroy(o);
    runFrames(engine, 2);
  }
};

TEST_F(InstanceBlocks, EveryPartEndsExactlyOnceWhateverGoesFirst) {
  struct Case {
    const char* what;
    std::function<void(InstanceBlocks&, GameObject& root, GameObject& keeper)> before;
    Ends whileKept;  // what has ended once the instance is gone and the keeper is still there
  };
  const Ends all{{"Root", 2}, {"A", 2}, {"A1", 2}, {"B", 2}, {"C", 2}};
  const Case cases[] = {
      {"the instance goes whole", nullptr, all},
      {"a part goes first",
       [](InstanceBlocks& f, GameObject& root, GameObject&) {
         f.destroyAndSettle(f.part(root, "B"));
         EXPECT_EQ(f.ends, (Ends{{"B", 2}}));
       },
       all},
      {"a part moves under an object that outlives the instance",
       [](InstanceBlocks& f, GameObject& root, GameObject& keeper) { f.part(root, "A").transform().setParent(&keeper.transform()); },
       {{"Root", 2}, {"B", 2}, {"C", 2}}},
      {"a part's lists outgrow their room",
       [](InstanceBlocks& f, GameObject& root, GameObject&) {
         GameObject& c = f.part(root, "C");
         for (int i = 0; i < 5; ++i) f.scene.createObject("C child", &c.transform());
         c.addComponent<Counted>(&f.ends);
         c.addComponent<Counted>(&f.ends);
         EXPECT_EQ(c.transform().childCount(), 5);
         EXPECT_EQ(c.components().size(), 4u);
       },
       {{"Root", 2}, {"A", 2}, {"A1", 2}, {"B", 2}, {"C", 4}}},
  };
  const Template t = family();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ends.clear();
    GameObject& keeper = scene.createObject("Keeper");
    GameObject& root = scene.instantiate(t);
    frame();
    if (c.before) c.before(*this, root, keeper);
    destroyAndSettle(root);
    EXPECT_EQ(ends, c.whileKept);
    // What moved out lives on whole: its names, its child and its components.
    if (Transform* moved = keeper.transform().find("A")) {
      EXPECT_EQ(moved->gameObject().components().size(), 2u);
      ASSERT_NE(moved->find("A1"), nullptr);
      EXPECT_EQ(moved->find("A1")->gameObject().components().size(), 2u);
      scene.createObject("late", moved);  // its lists still take new entries
    }
    destroyAndSettle(keeper);
    Ends expected = c.whileKept;
    for (const auto& [name, count] : all) expected.try_emplace(name, count);
    EXPECT_EQ(ends, expected);
  }
}

// An instance's objects, their lists of children and components, and the components that can be
// built in place come in one allocation.
TEST_F(InstanceBlocks, AnInstanceIsBuiltWithOneAllocation) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  Template t;
  t.path = "Tests/Grove";
  t.root = testing::node("Grove");
  for (int i = 0; i < 20; ++i) {
    t.root.children.push_back(testing::node("Tree", {testing::node("Branch"), testing::node("Leaf")}));
    t.root.children.back().components = {placedCounted()};
    t.root.children.back().children[1].components = {placedCounted(), placedCounted()};
  }
  // A first instance gives the scene's own lists the room they need.
  destroyAndSettle(scene.instantiate(t));
  testing::AllocationCounter counter;
  GameObject& grove = scene.instantiate(t);
  EXPECT_EQ(counter.count(), 1);
  EXPECT_EQ(grove.transform().childCount(), 20);
  EXPECT_EQ(grove.transform().child(19)->find("Leaf")->gameObject().name(), "Leaf");
  EXPECT_EQ(grove.transform().child(19)->find("Leaf")->gameObject().components().size(), 2u);
  ends.clear();
  destroyAndSettle(grove);
  EXPECT_EQ(ends, (Ends{{"Tree", 20}, {"Leaf", 40}}));
}

// Room kept for the next level: an instance of a level's size built while the first still lives
// finds its blocks, its last one too, and room in the scene's lists ready; the blocks of an
// instance that goes refill what is kept.
TEST_F(InstanceBlocks, RoomKeptForTheNextInstanceIsTakenAndRefilled) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  Template t;
  t.path = "Tests/Level";
  t.root = testing::node("Level");
  for (int i = 0; i < 400; ++i) t.root.children.push_back(testing::node("Part", {testing::node("Piece")}));
  // Warm the scene's own lists for two levels at once, then measure a build with nothing kept.
  GameObject& warm = scene.instantiate(t);
  scene.destroy(scene.instantiate(t));
  destroyAndSettle(warm);
  for (int i = 0; i < 10; ++i) frame();
  long alone = 0;
  {
    testing::AllocationCounter counter;
    GameObject& level = scene.instantiate(t);
    alone = counter.count();
    destroyAndSettle(level);
  }
  ASSERT_GT(alone, 2) << "the fixture must take several blocks";

  GameObject& first = scene.instantiate(t);
  scene.keepRoomFor(first);
  testing::AllocationCounter second;
  GameObject& next = scene.instantiate(t);
  EXPECT_EQ(second.count(), 0) << "its last, partly filled block is a kept one too";
  destroyAndSettle(first);
  for (int i = 0; i < 10; ++i) frame();
  testing::AllocationCounter third;
  GameObject& again = scene.instantiate(t);
  EXPECT_EQ(third.count(), 0) << "the first level's blocks were kept again as it went";
  EXPECT_EQ(again.transform().childCount(), 400);
  EXPECT_EQ(next.transform().child(399)->find("Piece")->gameObject().name(), "Piece");
}

// Each object of an instance and its lists and components, as names and counts in tree order.
std::vector<std::string> shapeOf(const GameObject& o) {
  std::vector<std::string> out{o.name() + " " + std::to_string(o.components().size()) + " " + std::to_string(o.transform().childCount())};
  for (int i = 0; i < o.transform().childCount(); ++i)
    for (std::string& line : shapeOf(const_cast<Transform&>(o.transform()).child(i)->gameObject())) out.push_back(std::move(line));
  return out;
}

// A template measured ahead (the next level, while the win screen shows) builds as one measured in
// its build, and so does any other template, a larger one built between them too; each part ends once.
TEST_F(InstanceBlocks, ATemplateMeasuredAheadBuildsAsOneMeasuredInItsBuild) {
  const auto measured = std::make_shared<Template>(family());
  Template larger = family();
  larger.root.name = "Larger";
  for (int i = 0; i < 300; ++i) larger.root.children.push_back(testing::node("Leaf", {testing::node("Vein")}));
  larger.root.children.back().components = {placedCounted(), placedCounted(), counted()};
  const std::vector<std::string> expected = shapeOf(scene.instantiate(*measured));
  const std::vector<std::string> expectedLarger = shapeOf(scene.instantiate(larger));
  ASSERT_EQ(expectedLarger.size(), 605u);

  scene.measureAhead(measured);
  GameObject& first = scene.instantiate(*measured);
  GameObject& between = scene.instantiate(larger);
  GameObject& again = scene.instantiate(*measured);
  EXPECT_EQ(shapeOf(first), expected);
  EXPECT_EQ(shapeOf(between), expectedLarger);
  EXPECT_EQ(shapeOf(again), expected);
  scene.measureAhead(nullptr);
  EXPECT_EQ(shapeOf(scene.instantiate(*measured)), expected);
  ends.clear();
  for (GameObject* o : {&first, &between, &again}) scene.destroy(*o);
  runFrames(engine, 30);
  EXPECT_EQ(ends, (Ends{{"Root", 4}, {"A", 6}, {"A1", 6}, {"B", 6}, {"C", 6}, {"Larger", 2}, {"Leaf", 3}}));
}

}  // namespace
}  // namespace bd
