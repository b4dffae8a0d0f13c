// The tiles of a long box give the same bounds, each and all together, as Bullet computes for the
// same tiles added one by one, so that a level's ground collides as the box it stands for.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <functional>
#include <vector>

#include "platform/bindings/bullet/bullet_world.h"
#include "tests/platform/physics/physics_fixtures.h"
#include "tests/support/allocation_counter.h"

namespace bd {
namespace {

using testing::PhysicsWorldTest;

void expectSame(const btVector3& a, const btVector3& b, const char* what, int tile) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]) << what << " of tile " << tile << ", axis " << i;
}

struct TilesCase {
  const char* name;
  Vec3 size;
  Vec3 scale;
  int tiles;
};

void PrintTo(const TilesCase& c, std::ostream* os) { *os << c.name; }

class TiledBox : public ::testing::TestWithParam<TilesCase> {};

TEST_P(TiledBox, BoundsAreThoseOfTheTilesAddedOneByOne) {
  const TilesCase& c = GetParam();
  ColliderShape box;
  box.kind = ColliderShape::Kind::Box;
  box.size = c.size;
  const std::unique_ptr<btCollisionShape> shape = bullet::makeShape(box, c.scale);
  ASSERT_TRUE(shape->isCompound());
  auto& tiled = static_cast<btCompoundShape&>(*shape);
  ASSERT_EQ(tiled.getNumChildShapes(), c.tiles);
  ASSERT_NE(tiled.getDynamicAabbTree(), nullptr);

  btCompoundShape oneByOne(false);
  for (int i = 0; i < tiled.getNumChildShapes(); ++i) oneByOne.addChildShape(tiled.getChildTransform(i), tiled.getChildShape(i));
  btVector3 low, high, expectedLow, expectedHigh;
  const btTransform at(btQuaternion(btVector3(0, 1, 0), 0.4f), btVector3(3, -2, 7));
  tiled.getAabb(at, low, high);
  oneByOne.getAabb(at, expectedLow, expectedHigh);
  expectSame(low, expectedLow, "low corner of the whole", -1);
  expectSame(high, expectedHigh, "high corner of the whole", -1);

  const btVector3 half = bullet::toBt(glm::abs(c.size * c.scale) * 0.5f);
  for (int i = 0; i < tiled.getNumChildShapes(); ++i) {
    const btCompoundShapeChild& child = tiled.getChildList()[i];
    EXPECT_EQ(child.m_childShape->getShapeType(), BOX_SHAPE_PROXYTYPE);
    EXPECT_EQ(child.m_childShapeType, BOX_SHAPE_PROXYTYPE);
    EXPECT_EQ(child.m_childMargin, child.m_childShape->getMargin());
    EXPECT_EQ(child.m_transform.getBasis(), btMatrix3x3::getIdentity());
    for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(child.m_transform.getOrigin()[axis]), half[axis]) << "tile " << i;
    ASSERT_NE(child.m_node, nullptr) << "tile " << i;
    EXPECT_TRUE(child.m_node->isleaf());
    EXPECT_EQ(reinterpret_cast<size_t>(child.m_node->data), static_cast<size_t>(i));
    child.m_childShape->getAabb(child.m_transform, expectedLow, expectedHigh);
    expectSame(child.m_node->volume.Mins(), expectedLow, "low corner", i);
    expectSame(child.m_node->volume.Maxs(), expectedHigh, "high corner", i);
  }
}

// A box's tiles and tree as plain numbers, walking the tree from its root: what two boxes built
// the same way must share. Each node's children must point back at it.
std::vector<double> contents(btCompoundShape& box) {
  std::vector<double> out;
  const auto add = [&](const btVector3& v) { out.insert(out.end(), {v.x(), v.y(), v.z()}); };
  for (int i = 0; i < box.getNumChildShapes(); ++i) {
    const btCompoundShapeChild& child = box.getChildList()[i];
    add(child.m_transform.getOrigin());
    out.push_back(child.m_childMargin);
    out.push_back(child.m_childShapeType);
    EXPECT_EQ(child.m_childShape, box.getChildShape(0)) << "every tile is the box's own tile";
    EXPECT_EQ(reinterpret_cast<size_t>(child.m_node->data), static_cast<size_t>(i));
  }
  const std::function<void(const btDbvtNode*)> walk = [&](const btDbvtNode* n) {
    add(n->volume.Mins());
    add(n->volume.Maxs());
    if (n->isleaf()) {
      out.push_back(static_cast<double>(reinterpret_cast<size_t>(n->data)));
      return;
    }
    for (const btDbvtNode* c : n->childs) {
      EXPECT_EQ(c->parent, n);
      walk(c);
    }
  };
  EXPECT_EQ(box.getDynamicAabbTree()->m_root->parent, nullptr);
  walk(box.getDynamicAabbTree()->m_root);
  btVector3 low, high;
  box.getAabb(btTransform(btQuaternion(btVector3(0, 1, 0), 0.4f), btVector3(3, -2, 7)), low, high);
  add(low);
  add(high);
  return out;
}

// A retried level's ground is made while the old one of its size still lives, and takes its tiles
// from that one: it must be the box a fresh build makes, and stay whole when the old one goes.
TEST_P(TiledBox, ABoxMadeBesideOneOfItsSizeIsTheOneBuiltAfresh) {
  const TilesCase& c = GetParam();
  ColliderShape box;
  box.kind = ColliderShape::Kind::Box;
  box.size = c.size;
  std::unique_ptr<btCollisionShape> first = bullet::makeShape(box, c.scale);
  const std::vector<double> fresh = contents(static_cast<btCompoundShape&>(*first));
  std::unique_ptr<btCollisionShape> second = bullet::makeShape(box, c.scale);
  auto& copy = static_cast<btCompoundShape&>(*second);
  EXPECT_EQ(contents(copy), fresh);
  // A box a little longer, made beside them, has tiles of its own, on a tree of the same shape.
  ColliderShape longer = box;
  longer.size.x *= 1.01f;
  std::unique_ptr<btCollisionShape> beside = bullet::makeShape(longer, c.scale);
  const std::vector<double> besideContents = contents(static_cast<btCompoundShape&>(*beside));
  first.reset();
  EXPECT_EQ(contents(copy), fresh);
  beside.reset();
  second.reset();
  const std::unique_ptr<btCollisionShape> alone = bullet::makeShape(longer, c.scale);
  EXPECT_EQ(besideContents, contents(static_cast<btCompoundShape&>(*alone)));
}

INSTANTIATE_TEST_SUITE_P(Cases, TiledBox,
                         ::testing::Values(TilesCase{"ARow", Vec3(450, 1, 6), Vec3(1), 23}, TilesCase{"AnOddGrid", Vec3(130, 1, 90), Vec3(1), 35},
                                           TilesCase{"InDepthToo", Vec3(70, 45, 50), Vec3(1), 36},
                                           TilesCase{"ScaledAndMirrored", Vec3(13, 1, 9), Vec3(-10, 1, 10), 35}),
                         [](const ::testing::TestParamInfo<TilesCase>& info) { return std::string(info.param.name); });

ColliderShape boxOf(const Vec3& size) {
  ColliderShape box;
  box.kind = ColliderShape::Kind::Box;
  box.size = size;
  return box;
}

// Level grounds, each made while the one before it lives, as a NEXT makes them: with room kept
// for one about the size of the old, the new one takes it instead of fresh memory, a ground that
// goes leaves its room for the next, and each is the box a fresh build makes.
TEST(TiledGround, EachLevelsGroundTakesTheRoomKeptForItAndIsTheBoxBuiltAfresh) {
  struct Step {
    Vec3 size;
    bool keepRoomFirst;  // as the win screen does before the next level is built
  };
  const std::vector<Step> steps = {
      {Vec3(1348.0f, 1, 1411.2f), true},   // the same count of tiles, a little larger
      {Vec3(1240.8f, 1, 1295.0f), true},   // fewer tiles
      {Vec3(1366.0f, 1, 1343.6f), false},  // the room the ground before last left
  };
  std::vector<std::vector<double>> fresh;
  for (const Step& s : steps) fresh.push_back(contents(static_cast<btCompoundShape&>(*bullet::makeShape(boxOf(s.size), Vec3(1)))));

  std::unique_ptr<btCollisionShape> current = bullet::makeShape(boxOf(Vec3(1342.2f, 1, 1404.4f)), Vec3(1));
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].keepRoomFirst) bullet::keepRoomLike(*current);
    testing::AllocationCounter counter;
    std::unique_ptr<btCollisionShape> next = bullet::makeShape(boxOf(steps[i].size), Vec3(1));
    if (testing::allocationsCounted()) {
      EXPECT_EQ(counter.count(), 0) << "ground " << i << " took fresh memory";
    }
    EXPECT_EQ(contents(static_cast<btCompoundShape&>(*next)), fresh[i]) << "ground " << i;
    current = std::move(next);
  }
}

// The world keeps room for the grounds below the instance it is asked about.
TEST_F(PhysicsWorldTest, RoomIsKeptForTheGroundOfTheInstanceAskedAbout) {
  GameObject& level = object("Level", Vec3(0));
  GameObject& ground = object("Ground", Vec3(0, -0.5f, 0), &level.transform());
  box(ground, Vec3(1342.2f, 1, 1404.4f));
  step();
  physics.keepRoomFor(level);
  testing::AllocationCounter counter;
  const std::unique_ptr<btCollisionShape> next = bullet::makeShape(boxOf(Vec3(1348.0f, 1, 1411.2f)), Vec3(1));
  if (testing::allocationsCounted()) {
    EXPECT_EQ(counter.count(), 0) << "the ground took fresh memory";
  }
}

const btCompoundShapeChild* tilesOf(btCollisionShape& shape) { return static_cast<btCompoundShape&>(shape).getChildList(); }

// The next level's ground is made while the win screen shows: only a box of exactly its size may
// take those tiles, and each box is still the one a fresh build makes.
TEST(TiledGround, TilesMadeAheadAreTakenOnlyByTheBoxOfTheirSize) {
  const ColliderShape next = boxOf(Vec3(1348.0f, 1, 1411.2f));
  const ColliderShape other = boxOf(Vec3(1348.0f, 1, 1411.3f));  // the same tiles, a hair longer
  const Vec3 scale(1.0f, 2.0f, 1.0f);
  const std::vector<double> fresh = contents(static_cast<btCompoundShape&>(*bullet::makeShape(next, scale)));
  const std::vector<double> freshOther = contents(static_cast<btCompoundShape&>(*bullet::makeShape(other, scale)));

  EXPECT_EQ(bullet::makeTilesAhead(boxOf(Vec3(19, 1, 19)), scale), nullptr) << "a box of one tile has none to make";
  EXPECT_EQ(bullet::tilesMadeAhead(), nullptr);
  const btCompoundShapeChild* ahead = bullet::makeTilesAhead(next, scale);
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(bullet::tilesMadeAhead(), ahead);
  EXPECT_EQ(bullet::makeTilesAhead(next, scale), ahead) << "asked again, the same tiles";

  const std::unique_ptr<btCollisionShape> mismatch = bullet::makeShape(other, scale);
  EXPECT_NE(tilesOf(*mismatch), ahead);
  EXPECT_EQ(contents(static_cast<btCompoundShape&>(*mismatch)), freshOther);
  EXPECT_EQ(bullet::tilesMadeAhead(), ahead) << "another size left them";

  const std::unique_ptr<btCollisionShape> taken = bullet::makeShape(next, scale);
  EXPECT_EQ(tilesOf(*taken), ahead);
  EXPECT_EQ(bullet::tilesMadeAhead(), nullptr);
  EXPECT_EQ(contents(static_cast<btCompoundShape&>(*taken)), fresh);

  // A live box of the size already has the tiles: nothing is made; tiles made for another size
  // replace those made before.
  EXPECT_EQ(bullet::makeTilesAhead(next, scale), ahead);
  EXPECT_EQ(bullet::tilesMadeAhead(), nullptr);
  const btCompoundShapeChild* replaced = bullet::makeTilesAhead(boxOf(Vec3(900.0f, 1, 800.0f)), scale);
  const btCompoundShapeChild* last = bullet::makeTilesAhead(boxOf(Vec3(800.0f, 1, 900.0f)), scale);
  ASSERT_NE(last, nullptr);
  EXPECT_NE(replaced, nullptr);
  EXPECT_EQ(bullet::tilesMadeAhead(), last);
  bullet::dropTilesMadeAhead();
  EXPECT_EQ(bullet::tilesMadeAhead(), nullptr);
}

// The world makes ahead the tiles of a template's largest box, at the scale its instance gives it,
// and the instance's ground takes them as it joins.
TEST_F(PhysicsWorldTest, TheGroundOfATemplateIsMadeAheadForItsInstance) {
  const auto boxSpec = [](Vec3 size) {
    return ComponentSpec{"BoxCollider", [] { return std::make_unique<BoxCollider>(); },
                         [size](Component& c, InstanceContext&) { static_cast<BoxCollider&>(c).size = size; }};
  };
  Template t;
  t.path = "Tests/Level";
  t.root.name = "Level";
  t.root.position = Vec3(3, -2, 40);
  t.root.rotation = glm::angleAxis(0.3f, Vec3(0, 1, 0)) * 1.0001f;  // not quite normalised, as angles read from content
  t.root.scale = Vec3(1.5f, 1, 1);
  TemplateNode ground;
  ground.name = "Ground";
  ground.position = Vec3(0, -0.5f, 0);
  ground.scale = Vec3(1, 1, 0.75f);
  ground.components.push_back(boxSpec(Vec3(400, 1, 900)));
  TemplateNode wall;
  wall.name = "Wall";
  wall.components.push_back(boxSpec(Vec3(300, 8, 2)));  // tiled too, but smaller
  TemplateNode coin;
  coin.name = "Coin";
  coin.components.push_back(boxSpec(Vec3(1)));
  t.root.children.push_back(std::move(ground));
  t.root.children.push_back(std::move(wall));
  t.root.children.push_back(std::move(coin));

  physics.makeAheadFor(t);
  const btCompoundShapeChild* ahead = bullet::tilesMadeAhead();
  ASSERT_NE(ahead, nullptr);
  GameObject& level = scene.instantiate(t);
  step();
  EXPECT_EQ(physics.colliderCount(), 3u);
  EXPECT_EQ(bullet::tilesMadeAhead(), nullptr) << "the ground did not take the tiles made for it";
  const Transform& placed = *level.transform().find("Ground");
  EXPECT_EQ(bullet::makeTilesAhead(boxOf(Vec3(400, 1, 900)), bullet::decompose(placed.localToWorld()).scale), ahead);
}

}  // namespace
}  // namespace bd
