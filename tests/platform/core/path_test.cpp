// The level path: sampling by distance under each end mode, closest distance, the upright rule and
// the changed notification.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/core_fixtures.h"
#include "platform/core/path.h"

namespace bd {
namespace {

// Builds a LevelPath on an object in a real Engine and checks its answers against values worked
// out by hand or against its other queries. Each test sets control points, local to the object,
// through setPoints, which rebuilds the path, and only then asks for positions, directions or
// rotations by distance, or for the distance nearest to a world point. The engine, object and path
// are made afresh for each test, so a moved object or a changed point list doesn't carry over.
class PathTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject& object = engine.scene().createObject("Path");
  LevelPath& path = object.addComponent<LevelPath>();

  void setPoints(std::vector<Vec3> points) {
    // Writing the points does not update the path by itself; rebuild must follow before any query.
    path.points = std::move(points);
    path.rebuild();
  }
  // A winding level road: left and right bends.
  void winding() { setPoints({{0, 0, 0}, {0, 0, 20}, {10, 0, 35}, {10, 0, 55}, {-5, 0, 70}, {-5, 0, 90}}); }
};

TEST_F(PathTest, StraightPathSampledUnderEachEndMode) {
  setPoints({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
  // An assertion, since the expected values below hold only for a length of 20.
  ASSERT_NEAR(path.length(), 20.0f, 1e-3f);
  struct Case {
    EndOfPathMode mode;
    float distance, z;
  };
  // Stop clamps to 0..20. Loop wraps by the length: 25 - 20 = 5, -5 + 20 = 15, and 40 is two whole
  // laps, so 0. Reverse runs back and forth with a period of 40: 25 gives 40 - 25 = 15, and 45
  // gives 45 - 40 = 5.
  const Case cases[] = {
      {EndOfPathMode::Stop, 7, 7},     {EndOfPathMode::Stop, 25, 20},    {EndOfPathMode::Stop, -3, 0},
      {EndOfPathMode::Loop, 25, 5},    {EndOfPathMode::Loop, -5, 15},    {EndOfPathMode::Loop, 40, 0},
      {EndOfPathMode::Reverse, 25, 15}, {EndOfPathMode::Reverse, 45, 5}, {EndOfPathMode::Reverse, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " at " << c.distance);
    const Vec3 p = path.pointAtDistance(c.distance, c.mode);
    EXPECT_NEAR(p.z, c.z, 1e-3f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  }
}

TEST_F(PathTest, PassesThroughEveryControlPointInTheObjectsPose) {
  object.transform().setPosition({100, 0, 0});
  object.transform().setEulerAngles({0, 90, 0});
  winding();
  for (const Vec3& local : path.points) {
    const Vec3 world = object.transform().transformPoint(local);
    // The distance of a control point along a curve isn't known beforehand, so it is looked up
    // from the world position and turned back into a point, which must be the same one.
    const float d = path.closestDistanceToPoint(world);
    EXPECT_LT(glm::length(path.pointAtDistance(d, EndOfPathMode::Stop) - world), 0.01f);
  }
  // The points run from z = 0 to z = 90 with sideways bends, so no path through them can be as
  // short as 90.
  EXPECT_GT(path.length(), 90.0f);
}

// The ends are mirrored, so the path leaves its first point along its first segment and reaches
// its last along its last segment.
TEST_F(PathTest, TheEndsRunAlongTheirFirstAndLastSegments) {
  setPoints({{0, 0, 0}, {0, 0, 20}, {20, 0, 40}});
  const Vec3 first = path.directionAtDistance(0.0f, EndOfPathMode::Stop);
  const Vec3 last = path.directionAtDistance(path.length(), EndOfPathMode::Stop);
  // For unit vectors, a dot product above cos(2 degrees) means they are less than 2 degrees apart.
  EXPECT_GT(glm::dot(first, Vec3(0, 0, 1)), std::cos(glm::radians(2.0f))) << first.x << " " << first.z;
  EXPECT_GT(glm::dot(last, glm::normalize(Vec3(1, 0, 1))), std::cos(glm::radians(2.0f))) << last.x << " " << last.z;
}

TEST_F(PathTest, ClosestDistanceToAPointBesideThePath) {
  winding();
  for (float d : {3.0f, 27.5f, 44.0f, 80.0f}) {
    const Vec3 onPath = path.pointAtDistance(d, EndOfPathMode::Stop);
    const Vec3 dir = path.directionAtDistance(d, EndOfPathMode::Stop);
    // Both offsets, 2 to the side and 1 up, are perpendicular to the tangent, so the nearest point
    // of the path stays at d.
    const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), dir));
    EXPECT_NEAR(path.closestDistanceToPoint(onPath + side * 2.0f + Vec3(0, 1, 0)), d, 0.05f) << "at " << d;
  }
  EXPECT_NEAR(path.closestDistanceToPoint({0, 0, -30}), 0.0f, 1e-4f) << "before the start";
  EXPECT_NEAR(path.closestDistanceToPoint({-5, 0, 300}), path.length(), 1e-3f) << "past the end";
}

// The runner's rotation is the path's times Euler (0, 0, -270): it must stand upright and look along
// the road everywhere on a level path.
TEST_F(PathTest, RunnerTurnRuleStandsUprightAlongTheTangent) {
  winding();
  const Quat runnerTurn = quatFromEuler({0, 0, -270});
  for (float d = 0; d < path.length(); d += 1.7f) {
    SCOPED_TRACE(::testing::Message() << "at " << d);
    // The runner's turn is on the right, so it applies in the path's own frame before the path's
    // rotation.
    const Quat runner = path.rotationAtDistance(d, EndOfPathMode::Stop) * runnerTurn;
    // The heading is taken from two nearby positions, not from directionAtDistance, so the
    // rotation is checked against where the path really goes.
    const Vec3 ahead = path.pointAtDistance(d + 0.05f, EndOfPathMode::Stop) - path.pointAtDistance(d, EndOfPathMode::Stop);
    EXPECT_LT(glm::length(runner * Vec3(0, 1, 0) - Vec3(0, 1, 0)), 1e-4f);
    EXPECT_GT(glm::dot(runner * Vec3(0, 0, 1), glm::normalize(ahead)), 0.999f);
  }
}

TEST_F(PathTest, ChangedIsRaisedOnEveryRebuild) {
  struct Listener {
    int calls = 0;
    void onChanged() { ++calls; }
  } listener;
  path.changed.add<&Listener::onChanged>(&listener);
  winding();
  path.points.push_back({-5, 0, 120});
  path.rebuild();
  // One call comes from winding, through setPoints, and one from the explicit rebuild; push_back
  // alone raises nothing.
  EXPECT_EQ(listener.calls, 2);
  // The listener is a local and the path outlives it, so the subscription is removed with the same
  // method and pointer before the test ends.
  path.changed.remove<&Listener::onChanged>(&listener);
  path.rebuild();
  EXPECT_EQ(listener.calls, 2);
}

TEST_F(PathTest, DegeneratePathsGiveUsableAnswers) {
  // With no points the length is 0, and wrapping a distance by 0 would give NaN; the path answers
  // with the object's position instead.
  setPoints({});
  EXPECT_EQ(path.length(), 0.0f);
  EXPECT_EQ(path.pointAtDistance(5, EndOfPathMode::Loop), object.transform().position());
  setPoints({{3, 0, 3}});
  EXPECT_EQ(path.pointAtDistance(5, EndOfPathMode::Reverse), Vec3(3, 0, 3));
  const Quat r = path.rotationAtDistance(5, EndOfPathMode::Reverse);
  EXPECT_FALSE(std::isnan(r.w));
  // The first segment has no length, so normalising its direction would divide by zero; only the
  // second segment adds to the length.
  setPoints({{0, 0, 0}, {0, 0, 0}, {0, 0, 10}});  // a repeated point
  EXPECT_FALSE(std::isnan(path.pointAtDistance(1, EndOfPathMode::Stop).z));
  EXPECT_NEAR(path.length(), 10.0f, 0.01f);
}

}  // namespace
}  // namespace bd
