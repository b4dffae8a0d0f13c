// 2D trigger volumes on a canvas: a needle over four zones reports every zone it overlaps at every
// step, while it stands still and after a tween has turned it into another zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/physics_fixtures.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

using testing::Events;

class Needle : public testing::PhysicsWorldTest {
 protected:
  // A canvas standing somewhere along a level, as the finish area's gauge does.
  GameObject& level = object("Level", Vec3(3, 40, 250));
  GameObject& canvas = object("Gauge", Vec3(3, 40, 250), &level.transform());
  GameObject& needle = object("Needle", Vec3(3, 40, 250), &canvas.transform());

  Needle() {
    canvas.addComponent<Canvas>();
    canvas.transform().setLocalScale(Vec3(0.01f));
    // Each zone reaches about 25 degrees either side of its middle, neighbours overlapping a little.
    for (const auto& [tag, angle] : {std::pair{"x2", 60.0f}, {"x3", 20.0f}, {"x4", -20.0f}, {"x5", -60.0f}}) {
      GameObject& zone = object(tag, Vec3(0), &canvas.transform());
      zone.transform().setLocalPosition(Vec3(0));
      zone.transform().setLocalEulerAngles(Vec3(0, 0, angle));
      zone.setTag(tag);
      volume(zone, Vec3(272, 260, 0), Vec3(0, 280, 0));
    }
    needle.transform().setLocalPosition(Vec3(0));
    volume(needle, Vec3(12, 60, 0), Vec3(0, 320, 0));
    log(needle, "needle");
  }

  BoxCollider2D& volume(GameObject& o, const Vec3& size, const Vec3& offset) {
    auto& c = o.addComponent<BoxCollider2D>();
    c.size = size;
    c.offset = offset;
    c.isTrigger = true;
    return c;
  }
  void turnNeedle(float degrees) { needle.transform().setLocalEulerAngles(Vec3(0, 0, degrees)); }
  // What the needle heard, without the zones' own reports of each other.
  Events needleReports() {
    Events out;
    for (const std::string& e : take())
      if (e.rfind("needle ", 0) == 0) out.push_back(e);
    return out;
  }
  static Events repeated(const Events& once, int steps) {
    Events out;
    for (int i = 0; i < steps; ++i) out.insert(out.end(), once.begin(), once.end());
    return out;
  }
};

TEST_F(Needle, AStillNeedleReportsItsZoneAtEveryStep) {
  turnNeedle(-20);
  step(10);
  EXPECT_EQ(needleReports(), repeated({"needle stay2d x4"}, 10));
}

TEST_F(Needle, ANeedleOverTwoZonesReportsBothAtEveryStep) {
  turnNeedle(40);
  step(5);
  Events got = needleReports();
  ASSERT_EQ(got.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    Events one(got.begin() + 2 * i, got.begin() + 2 * i + 2);
    std::sort(one.begin(), one.end());
    EXPECT_EQ(one, (Events{"needle stay2d x2", "needle stay2d x3"})) << "step " << i;
  }
}

TEST_F(Needle, ATweenTurnsTheNeedleIntoAnotherZoneWhichItThenReportsAtEveryStep) {
  turnNeedle(60);
  step(3);
  EXPECT_EQ(needleReports(), repeated({"needle stay2d x2"}, 3));

  engine.tweens().rotateLocalEuler(needle.transform(), Vec3(0, 0, -60), 0.6f).ease(Ease::Linear);
  bool passedX3 = false, passedX4 = false;
  for (int i = 0; i < 45; ++i) {  // 0.75 s at 60 frames a second
    engine.runFrame(1.0f / 60);
    for (const std::string& e : needleReports()) {
      passedX3 = passedX3 || e == "needle stay2d x3";
      passedX4 = passedX4 || e == "needle stay2d x4";
    }
  }
  EXPECT_TRUE(passedX3 && passedX4) << "the volume turned with the needle through the zones between";
  step(10);
  EXPECT_EQ(needleReports(), repeated({"needle stay2d x5"}, 10)) << "and, stopped, it goes on reporting where it ended";
}

TEST_F(Needle, VolumesReportNothingWhenNeitherIsATriggerOrOneIsSwitchedOff) {
  turnNeedle(-60);
  auto& needleBox = *needle.getComponent<BoxCollider2D>();
  for (BoxCollider2D* c : canvas.getComponentsInChildren<BoxCollider2D>()) c->isTrigger = false;
  // A change of the flag counts from the next step; the world reads it when it reports.
  step(3);
  EXPECT_EQ(needleReports(), Events{}) << "two solid volumes";

  for (BoxCollider2D* c : canvas.getComponentsInChildren<BoxCollider2D>()) c->isTrigger = true;
  needleBox.setEnabled(false);
  step(3);
  EXPECT_EQ(needleReports(), Events{}) << "the needle switched off";
  needleBox.setEnabled(true);
  step(2);
  EXPECT_EQ(needleReports(), repeated({"needle stay2d x5"}, 2));
}

// A polygon volume is felt exactly where its corners lie: a point-sized needle just inside a
// wedge's straight edge is in it, just outside is not; a shape that is not a convex polygon gets
// no volume and one line naming it.
TEST_F(Needle, APolygonWedgeHoldsExactlyItsOutline) {
  GameObject& canvas2 = object("Dial", Vec3(-50, 0, 0));
  canvas2.addComponent<Canvas>();
  GameObject& wedge = object("Wedge", Vec3(0), &canvas2.transform());
  wedge.transform().setLocalPosition(Vec3(0));
  auto& poly = wedge.addComponent<PolygonCollider2D>();
  poly.isTrigger = true;
  // 0 to 40 degrees left of straight up, radius 380.
  poly.points = {{0, 0, 0}, {0, 380, 0}, {-380 * std::sin(glm::radians(20.0f)), 380 * std::cos(glm::radians(20.0f)), 0},
                 {-380 * std::sin(glm::radians(40.0f)), 380 * std::cos(glm::radians(40.0f)), 0}};
  GameObject& tip = object("Tip", Vec3(0), &canvas2.transform());
  tip.transform().setLocalPosition(Vec3(0));
  auto& point = tip.addComponent<BoxCollider2D>();
  point.size = Vec3(1, 1, 0);
  point.offset = Vec3(0, 355, 0);
  point.isTrigger = true;
  log(tip, "tip");
  struct Case {
    float angle;
    bool inside;
  };
  for (const Case& c : {Case{1.0f, true}, Case{20, true}, Case{39.0f, true}, Case{-1.0f, false}, Case{41.0f, false}, Case{90, false}}) {
    SCOPED_TRACE(c.angle);
    tip.transform().setLocalEulerAngles(Vec3(0, 0, c.angle));
    take();
    step(2);
    Events heard;
    for (const std::string& e : take())
      if (e == "tip stay2d Wedge") heard.push_back(e);  // the zones of the other canvas lie here too
    EXPECT_EQ(heard, c.inside ? repeated({"tip stay2d Wedge"}, 2) : Events{});
  }

  LogCapture lines;
  GameObject& bent = object("Bent", Vec3(0), &canvas2.transform());
  auto& notConvex = bent.addComponent<PolygonCollider2D>();
  notConvex.isTrigger = true;
  notConvex.points = {{0, 0, 0}, {100, 0, 0}, {20, 20, 0}, {0, 100, 0}};
  step(1);
  EXPECT_TRUE(lines.contains("PolygonCollider2D on 'Bent'"));
}

// Counts the overlaps its object's volume reports.
struct StayCounter : Behaviour {
  int stays = 0;
  void onTriggerStay2D(Collider2D&) override { ++stays; }
};

// A gauge shown in play, its zones and needle switched on long after the world was made, joins the
// 2D world and reports its overlaps without allocating; switched off and on again, the same.
TEST(Gauge2D, SwitchedOnInPlayItsVolumesJoinAndMeetWithoutAllocating) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  Engine engine;
  engine.addModule<Box2DPhysics>();
  engine.trace().setSink(nullptr);
  Scene& scene = engine.scene();
  testing::buildLevelOfObjects(scene, 100, ComponentSpec{"StayCounter", [] { return std::make_unique<StayCounter>(); }, nullptr});
  GameObject& canvas = scene.createObject("Gauge");
  canvas.addComponent<Canvas>();
  canvas.setActive(false);
  auto volume = [&](const char* name, float angle, const Vec3& size, const Vec3& offset) -> GameObject& {
    GameObject& o = scene.createObject(name, &canvas.transform());
    o.transform().setLocalEulerAngles(Vec3(0, 0, angle));
    auto& c = o.addComponent<BoxCollider2D>();
    c.size = size;
    c.offset = offset;
    c.isTrigger = true;
    return o;
  };
  for (const auto& [name, angle] : {std::pair{"x2", 60.0f}, {"x3", 20.0f}, {"x4", -20.0f}, {"x5", -60.0f}})
    volume(name, angle, Vec3(272, 260, 0), Vec3(0, 280, 0));
  StayCounter& needle = volume("Needle", -20.0f, Vec3(12, 60, 0), Vec3(0, 320, 0)).addComponent<StayCounter>();
  runFrames(engine, 2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first show" : "shown again");
    needle.stays = 0;
    long allocations = 0;
    {
      testing::AllocationCounter counter;
      canvas.setActive(true);
      runFrames(engine, 5);
      allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(needle.stays, 4) << "the needle meets its zone at every step";
    canvas.setActive(false);
    runFrames(engine, 1);
  }
}

}  // namespace
}  // namespace bd
