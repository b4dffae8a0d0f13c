// Bursts: pieces spawned at creation fly out within their cone, fall, shrink, travel with the
// burst and are gone after the lifetime; template pieces; the burst removing itself; the spinner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/core_fixtures.h"
#include "platform/animation/burst.h"
#include "platform/animation/spinner.h"

namespace bd {
namespace {

// Spawns bursts in a fresh engine, steps its clock and compares the pieces' transforms with values
// worked out by hand. A test passes spawn a function that fills in a Burst; spawn wraps it in a
// one-object template and instantiates that, so the burst is configured before the scene gets it.
// From there the tests read the pieces as children of the burst's transform, and use Ref handles
// to see whether an object has outlived its burst. The Spinner test at the end builds its own
// engine and template and uses none of this.
class BurstTest : public ::testing::Test {
 protected:
  Engine engine;
  // Must stay below engine: members are initialised in the order they are declared, and this one
  // is taken from engine.
  Scene& scene = engine.scene();

  // A template of one object with a burst set up by `setUp` (fields are set before its creation).
  static TemplatePtr burstTemplate(std::function<void(Burst&)> setUp) {
    auto t = std::make_shared<Template>();
    t->path = "TestBurst";
    t->root.name = "Burst";
    // setUp is captured by copy because the factory runs at instantiation, after burstTemplate has
    // returned.
    t->root.components.push_back(ComponentSpec{"Burst",
                                               [setUp] {
                                                 auto b = std::make_unique<Burst>();
                                                 setUp(*b);
                                                 return b;
                                               },
                                               nullptr});
    return t;
  }
  // The reference is to a component owned by the scene. It dangles once the burst removes its
  // object, so tests that wait for that take a Ref first.
  Burst& spawn(std::function<void(Burst&)> setUp, const Vec3& at = Vec3(0.0f), Transform* parent = nullptr) {
    GameObject& o = scene.instantiate(*burstTemplate(std::move(setUp)), at, identityQuat(), parent);
    return *o.getComponent<Burst>();
  }
  static float degreesBetween(const Vec3& a, const Vec3& b) {
    // Rounding can take the dot product of two unit vectors just past 1, where acos gives NaN and
    // every comparison fails; the clamp prevents that. Neither vector may be zero, as it could not
    // be normalised.
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
  }
};

TEST_F(BurstTest, PiecesFlyOutWithinTheConeShrinkAndAreGoneAfterTheLifetime) {
  Burst& burst = spawn([](Burst& b) {
    b.count = 24;
    b.direction = Vec3(0, 0, 2);  // need not be of unit length
    b.spread = 25;
    // Without gravity each piece stays on its launch ray, so its position gives both its angle and
    // its distance, speed times time.
    b.gravity = 0;
    b.speedMin = 3;
    b.speedMax = 4;
    b.lifetime = 1.0f;
  });
  Ref<Burst> alive = &burst;
  Transform& root = burst.transform();
  ASSERT_EQ(root.childCount(), 24) << "the pieces exist as soon as the burst does";
  EXPECT_EQ(burst.livePieces(), 24);

  runSeconds(engine, 0.5f);
  for (Transform* piece : root.children()) {
    const Vec3 p = piece->localPosition();
    EXPECT_LE(degreesBetween(p, Vec3(0, 0, 1)), 25.5f) << "outside the cone";
    // After 0.5 s at 3 to 4 units a second a piece is 1.5 to 2 units out; 0.05 is the slack on
    // either side.
    EXPECT_GE(glm::length(p), 3 * 0.5f - 0.05f);
    EXPECT_LE(glm::length(p), 4 * 0.5f + 0.05f);
    EXPECT_NEAR(piece->localScale().x, 0.5f, 0.03f) << "half the lifetime gone, half the size left";
  }

  // This makes 1.05 s in all, just past the lifetime of 1 s.
  runSeconds(engine, 0.55f);
  EXPECT_EQ(burst.livePieces(), 0);
  EXPECT_EQ(root.childCount(), 0);
  EXPECT_TRUE(alive) << "the burst's own object stays unless asked to go";
}

TEST_F(BurstTest, PiecesFallUnderGravityAndKeepTheirSizeWithoutShrink) {
  Burst& burst = spawn([](Burst& b) {
    // One piece, no spread and equal speed limits leave nothing to chance, so the path can be
    // checked exactly.
    b.count = 1;
    b.direction = Vec3(1, 0, 0);
    b.spread = 0;
    b.speedMin = b.speedMax = 2;
    b.gravity = 10;
    b.spin = 0;
    b.shrink = false;
    b.size = Vec3(0.3f);
  });
  runSeconds(engine, 0.6f);
  const Transform& piece = *burst.transform().child(0);
  // 2 units a second for 0.6 s is 1.2 along x, while the fall is half of 10 times 0.36, or 1.8
  // down.
  EXPECT_NEAR(piece.localPosition().x, 1.2f, 0.02f);
  EXPECT_NEAR(piece.localPosition().y, -0.5f * 10 * 0.36f, 0.06f);
  // The size of 0.3 is carried by the mesh, not by the transform, whose scale stays 1 when nothing
  // shrinks.
  EXPECT_FLOAT_EQ(piece.localScale().x, 1.0f);
  const MeshRenderer* mesh = piece.gameObject().getComponent<MeshRenderer>();
  ASSERT_NE(mesh, nullptr) << "a primitive piece without a template";
  EXPECT_EQ(mesh->size, Vec3(0.3f));
}

TEST_F(BurstTest, PiecesTravelWithTheObjectTheBurstHangsUnder) {
  GameObject& runner = scene.createObject("Runner");
  Burst& burst = spawn(
      [](Burst& b) {
        b.count = 3;
        // Pieces that neither fly nor fall stay at the burst's origin, so whatever moves them here
        // comes from the runner.
        b.speedMin = b.speedMax = 0;
        b.gravity = 0;
      },
      Vec3(0, 3, 0), &runner.transform());
  runFrames(engine, 2);
  runner.transform().setPosition(Vec3(10, 0, 0));
  // No frame runs after the move: the positions must follow through the parent chain at once, (10,
  // 0, 0) plus the burst's offset (0, 3, 0).
  for (Transform* piece : burst.transform().children()) EXPECT_NEAR(glm::distance(piece->position(), Vec3(10, 3, 0)), 0.0f, 1e-4f);
}

TEST_F(BurstTest, TemplatePiecesAndABurstThatRemovesItself) {
  auto ember = std::make_shared<Template>();
  ember->path = "Ember";
  ember->root.name = "Ember";
  ember->root.position = Vec3(5, 5, 5);  // a piece starts at the burst whatever its template says
  TemplateNode glow;
  glow.name = "Glow";
  ember->root.children.push_back(glow);

  Burst& burst = spawn(
      [ember](Burst& b) {
        b.count = 4;
        b.piece = ember;
        b.lifetime = 0.3f;
        b.destroyWhenDone = true;
      },
      Vec3(1, 2, 3));
  // Taken before time runs, as the burst reference is no longer usable once the object has removed
  // itself.
  Ref<GameObject> object = &burst.gameObject();
  ASSERT_EQ(burst.transform().childCount(), 4);
  for (Transform* piece : burst.transform().children()) {
    EXPECT_EQ(piece->gameObject().name(), "Ember");
    EXPECT_EQ(piece->childCount(), 1);
    EXPECT_EQ(piece->position(), Vec3(1, 2, 3));
  }
  runSeconds(engine, 0.35f);
  EXPECT_FALSE(object) << "gone with its pieces";
}

TEST_F(BurstTest, NoPiecesOrNoLifetimeEndsAtOnce) {
  for (int count : {0, 5}) {
    Burst& burst = spawn([count](Burst& b) {
      b.count = count;
      // Count 0 is paired with a good lifetime and count 5 with a lifetime of 0, so each pass has
      // just one reason to end.
      b.lifetime = count == 0 ? 1.0f : 0.0f;
      b.destroyWhenDone = true;
    });
    Ref<GameObject> object = &burst.gameObject();
    runFrames(engine, 1);
    EXPECT_FALSE(object) << "count " << count;
  }
}

TEST(Spinner, TurnsAboutItsAxisAndBobsAroundWhereItWasCreated) {
  Engine engine;
  auto t = std::make_shared<Template>();
  t->root.name = "Bar";
  // The height of 1 is the middle of the bob.
  t->root.position = Vec3(0, 1, 0);
  t->root.components.push_back(ComponentSpec{"Spinner",
                                             [] {
                                               auto s = std::make_unique<Spinner>();
                                               s->degreesPerSecond = 90;
                                               s->bobHeight = 0.2f;
                                               s->bobPeriod = 2.0f;
                                               return s;
                                             },
                                             nullptr});
  GameObject& bar = engine.scene().instantiate(*t);
  runSeconds(engine, 0.5f);
  // Half a second at 90 degrees a second is 45 degrees, and a quarter of the 2 s bob, where the
  // sine is 1: the bar is at its top, 1.2.
  EXPECT_NEAR(bar.transform().eulerAngles().y, 45.0f, 0.5f);
  EXPECT_NEAR(bar.transform().position().y, 1.0f + 0.2f * std::sin(0.25f * 6.2831853f), 0.01f);
  runSeconds(engine, 1.0f);
  // At 1.5 s the turn is 135 degrees and the bob three quarters through, where the sine is -1: 1 -
  // 0.2 = 0.8.
  EXPECT_NEAR(bar.transform().eulerAngles().y, 135.0f, 0.5f);
  EXPECT_NEAR(bar.transform().position().y, 0.8f, 0.01f) << "at the bottom of its bob";
}

}  // namespace
}  // namespace bd
