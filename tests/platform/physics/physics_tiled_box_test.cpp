// The tiles of a long box give the same bounds, each and all together, as Bullet computes for the
// same tiles added one by one, so that a level's ground collides as the box it stands for.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include "platform/bindings/bullet/bullet_world.h"

namespace bd {
namespace {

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

INSTANTIATE_TEST_SUITE_P(Cases, TiledBox,
                         ::testing::Values(TilesCase{"ARow", Vec3(450, 1, 6), Vec3(1), 23}, TilesCase{"AnOddGrid", Vec3(130, 1, 90), Vec3(1), 35},
                                           TilesCase{"InDepthToo", Vec3(70, 45, 50), Vec3(1), 36},
                                           TilesCase{"ScaledAndMirrored", Vec3(13, 1, 9), Vec3(-10, 1, 10), 35}),
                         [](const ::testing::TestParamInfo<TilesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bd
