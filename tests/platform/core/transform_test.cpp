// Transforms: Euler conventions, world and local poses, re-parenting and the hierarchy.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/core_fixtures.h"
#include "platform/core/log.h"

namespace bd {
namespace {

// Measures the distance between the two points, so the tolerance bounds the whole error and not
// each coordinate on its own.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(glm::length(actual - expected), 0.0f, tolerance) << "actual (" << actual.x << ", " << actual.y << ", "
                                                                 << actual.z << ") expected (" << expected.x << ", "
                                                                 << expected.y << ", " << expected.z << ")";
}

TEST(EulerAngles, ComposeAsYawPitchRoll) {
  struct Case {
    Vec3 euler;
    Vec3 forward, up;
  };
  // Forward is +Z and up is +Y before any turn. In the mixed case {30, 90, 0}, the pitch first
  // takes forward to (0, -0.5, cos 30), then the yaw carries its Z part onto X, giving (cos 30,
  // -0.5, 0).
  const Case cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},    // yaw right
      {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // pitch down
      {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},   // roll left
      {{30, 90, 0}, {glm::cos(glm::radians(30.0f)), -0.5f, 0}, {0.5f, glm::cos(glm::radians(30.0f)), 0}},
      // Roll first, then pitch, then yaw: the roll stays about the object's own forward.
      {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const Quat q = quatFromEuler(c.euler);
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    expectNear(q * Vec3(0, 0, 1), c.forward);
    expectNear(q * Vec3(0, 1, 0), c.up);
  }
}

// The animators build most of their poses from angles about one or two axes; those must come out
// exactly as the full product of the three turns would make them.
TEST(EulerAngles, AnglesOfZeroGiveExactlyTheFullProduct) {
  // The reference product applies its rightmost factor first: roll, then pitch, then yaw. It is
  // normalized once, at the end, and the last bits of the result depend on that.
  const auto full = [](const Vec3& e) {
    const Quat qx = quatAngleAxis(e.x, Vec3(1, 0, 0));
    const Quat qy = quatAngleAxis(e.y, Vec3(0, 1, 0));
    const Quat qz = quatAngleAxis(e.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
  };
  const Vec3 cases[] = {{0, 0, 0},     {-8, 0, 0},   {0, 4.3f, 0},    {0, 0, -5.5f},   {3.5f, -1.25f, 0},
                        {0, 17, 200},  {-70, 0, 35}, {10, 20, 30},    {0, -270, 0},    {359.9f, 0, 0.001f}};
  for (const Vec3& e : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
    const Quat got = quatFromEuler(e), want = full(e);
    // The parts are compared with plain equality and no tolerance, so a shortcut for zero angles
    // must give the same float values as the full product. Only the sign of a zero may differ,
    // since -0 equals 0.
    EXPECT_EQ(got.w, want.w);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
  }
}

// Compares rotations, not angles, because several triples can describe one turn. A pitch of 120
// lies past the vertical, and at a pitch of 90 yaw and roll turn about the same axis, so the
// angles read back need not be those put in.
TEST(EulerAngles, ReadBackGivesTheSameRotationWithAnglesIn0To360) {
  const Vec3 cases[] = {{0, 0, 0},     {10, 20, 30},   {-10, -20, -30}, {45, 200, 300}, {89.5f, 30, 40},
                        {-89.5f, 10, 70}, {90, 45, 0},  {-90, 0, 60},    {0, 0, -270},   {120, 0, 0},
                        {0, 359.99f, 0}, {0, 360, 0},   {180, 0, 0},     {0.001f, 0, 0}};
  for (const Vec3& e : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
    const Vec3 back = eulerFromQuat(quatFromEuler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      // The upper bound is strict: a full turn must read back as 0, and a tiny negative angle must
      // not be rounded up to 360 when it is wrapped.
      EXPECT_LT(back[i], 360.0f);
    }
    EXPECT_LT(angleBetween(quatFromEuler(back), quatFromEuler(e)), 0.02f);
  }
  // Angles inside the pitch range read back as themselves.
  expectNear(eulerFromQuat(quatFromEuler({10, 20, 30})), {10, 20, 30}, 1e-3f);
  // Negative angles wrap by a full turn, each axis by itself: -10 reads as 350, -20 as 340 and -30
  // as 330.
  expectNear(eulerFromQuat(quatFromEuler({-10, -20, -30})), {350, 340, 330}, 1e-3f);
  expectNear(eulerFromQuat(quatFromEuler({0, 0, -270})), {0, 0, 90}, 1e-3f);
  expectNear(eulerFromQuat(quatFromEuler({0, 360, 0})), {0, 0, 0}, 1e-3f);
}

// The engine is declared before the scene reference because members are initialized in that order
// and the scene belongs to the engine.
class TransformTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.scene();

  // The object is created under its parent first and posed afterwards through the local setters,
  // so the position, angles and scale are all relative to the parent. A null parent leaves the
  // object at the scene root, where local and world poses agree.
  Transform& make(const char* name, Vec3 position, Vec3 euler, Vec3 scale, Transform* parent = nullptr) {
    Transform& t = scene.createObject(name, parent).transform();
    t.setLocalPosition(position);
    t.setLocalEulerAngles(euler);
    t.setLocalScale(scale);
    return t;
  }
  // Where an object's own unit axes end up in the world: the whole visible pose.
  static std::array<Vec3, 4> worldFrame(const Transform& t) {
    // The origin and the tips of the three axes fix an affine transform completely. Comparing
    // these four points also catches a skew or a wrong stretch that position and rotation alone
    // would not show.
    return {t.transformPoint(Vec3(0)), t.transformPoint(Vec3(1, 0, 0)), t.transformPoint(Vec3(0, 1, 0)),
            t.transformPoint(Vec3(0, 0, 1))};
  }
};

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
  Transform& parent = make("P", {10, 0, 0}, {0, 90, 0}, {2, 2, 2});
  Transform& child = make("C", {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, &parent);
  // The child's offset (0, 0, 1) is doubled by the parent's scale to (0, 0, 2), turned by the yaw
  // of 90 to (2, 0, 0) and added to (10, 0, 0).
  expectNear(child.position(), {12, 0, 0});
  expectNear(child.forward(), {1, 0, 0});
  expectNear(child.eulerAngles(), {0, 90, 0}, 1e-3f);
  expectNear(child.lossyScale(), {2, 2, 2});

  // World setters work back through the parent. The offset from it is (0, 4, 0), the yaw leaves
  // that unchanged, and dividing by the scale of 2 gives the local (0, 2, 0).
  child.setPosition({10, 4, 0});
  expectNear(child.localPosition(), {0, 2, 0});
  // The world yaw of 180 less the parent's 90 leaves a local yaw of 90.
  child.setEulerAngles({0, 180, 0});
  expectNear(child.localEulerAngles(), {0, 90, 0}, 1e-3f);
  expectNear(child.forward(), {0, 0, -1});
  expectNear(parent.inverseTransformPoint(child.position()), child.localPosition());
}

TEST_F(TransformTest, ReparentKeepingTheWorldPose) {
  struct Case {
    const char* what;
    Vec3 oldParentEuler, oldParentScale, newParentEuler, newParentScale, childEuler, childScale;
  };
  // Every parent here is scaled evenly or, if stretched, is turned so that its axes line up with
  // the child's. A position, rotation and scale can then reproduce the old pose without skew. In
  // the quarter-turn case the parent's stretch of 2 along its X lies along world Z, so the child
  // needs a local Z scale of 0.5.
  const Case cases[] = {
      {"rotated parents", {0, 30, 0}, {1, 1, 1}, {10, -70, 25}, {1, 1, 1}, {5, 40, 0}, {1, 1, 1}},
      {"uniformly scaled and rotated", {0, 0, 0}, {3, 3, 3}, {0, 90, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 30}, {1, 2, 1}},
      {"stretched new parent turned a quarter", {0, 0, 0}, {1, 1, 1}, {0, 90, 0}, {2, 1, 1}, {0, 0, 0}, {1, 1, 1}},
      {"stretched old parent, turned child", {0, 90, 0}, {1, 3, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {2, 1, 1}},
      {"to the scene root from a stretched, turned parent", {0, 90, 0}, {4, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform& oldParent = make("Old", {1, 2, 3}, c.oldParentEuler, c.oldParentScale);
    Transform& child = make("Child", {0.5f, -1, 2}, c.childEuler, c.childScale, &oldParent);
    // A new parent scale of zero marks the case that moves to the scene root; no parent is built
    // for it.
    const bool toRoot = c.newParentScale == Vec3(0);
    Transform* newParent = toRoot ? nullptr : &make("New", {-4, 1, 7}, c.newParentEuler, c.newParentScale);
    // The pose is recorded before the move, since afterwards only the new parent's chain can be
    // read.
    const auto before = worldFrame(child);
    const Quat rotationBefore = child.rotation();

    child.setParent(newParent, true);
    EXPECT_EQ(child.parent(), newParent);
    const auto after = worldFrame(child);
    for (size_t i = 0; i < before.size(); ++i) expectNear(after[i], before[i], 1e-3f);
    EXPECT_LT(angleBetween(child.rotation(), rotationBefore), 0.01f);
    // Empties the scene for the next case. The transforms made in this round must not be used
    // after this.
    scene.clearAll();
  }
}

TEST_F(TransformTest, ReparentWithoutKeepingTheWorldPoseKeepsTheLocalOne) {
  Transform& parent = make("P", {5, 0, 0}, {0, 90, 0}, {2, 2, 2});
  Transform& child = make("C", {0, 0, 1}, {0, 10, 0}, {1, 1, 1});
  child.setParent(&parent, false);
  expectNear(child.localPosition(), {0, 0, 1});
  // The unchanged local offset (0, 0, 1) now goes through the new parent: doubled, turned onto X
  // and added to 5, it gives 7. The yaws add up to 100 in the same way.
  expectNear(child.position(), {7, 0, 0});
  expectNear(child.eulerAngles(), {0, 100, 0}, 1e-3f);
}

TEST_F(TransformTest, ChildrenByIndexAndCount) {
  Transform& p = make("P", {}, {}, {1, 1, 1});
  Transform& a = make("A", {}, {}, {1, 1, 1}, &p);
  Transform& b = make("B", {}, {}, {1, 1, 1}, &p);
  Transform& c = make("C", {}, {}, {1, 1, 1});
  // A child that arrives by re-parenting goes after the existing ones, so C takes index 2.
  c.setParent(&p);
  ASSERT_EQ(p.childCount(), 3);
  EXPECT_EQ(p.child(0), &a);
  EXPECT_EQ(p.child(2), &c);
  // An index past the end or below zero gives null.
  EXPECT_EQ(p.child(3), nullptr);
  EXPECT_EQ(p.child(-1), nullptr);
  // Removing the first child closes the gap, so B moves from index 1 to 0.
  a.setParent(nullptr);
  EXPECT_EQ(p.childCount(), 2);
  EXPECT_EQ(p.child(0), &b);
  EXPECT_EQ(b.siblingIndex(), 0);
  EXPECT_EQ(p.find("C"), &c);

  LogCapture log;
  p.setParent(&c);  // a loop is refused with a line naming both
  EXPECT_EQ(p.parent(), nullptr);
  EXPECT_TRUE(log.contains("'P'") && log.contains("'C'"));
}

TEST_F(TransformTest, ReparentingUpdatesActivity) {
  // The recorder holds a pointer to the journal, so the journal is declared before the engine that
  // owns the recorder and outlives it.
  testing::Journal journal;
  Engine local;
  GameObject& off = local.scene().createObject("Off");
  off.setActive(false);
  GameObject& o = local.scene().createObject("O");
  o.addComponent<testing::Recorder>(&journal, "o");
  // Moving under an inactive parent switches off the object in the hierarchy and runs its disable
  // hook, while its own flag stays set. That flag is why moving back to the root enables it again
  // with no call to setActive.
  o.transform().setParent(&off.transform());
  EXPECT_FALSE(o.activeInHierarchy());
  EXPECT_TRUE(o.activeSelf());
  o.transform().setParent(nullptr);
  EXPECT_TRUE(o.activeInHierarchy());
  EXPECT_EQ(journal, (testing::Journal{"o.create", "o.enable", "o.disable", "o.enable"}));
  local.scene().clearAll();
}

TEST_F(TransformTest, InstantiateUnderAParentPlacesTheRootInTheWorld) {
  Transform& holder = make("Holder", {0, 0, 10}, {0, 90, 0}, {2, 2, 2});
  Template t;
  t.path = "Tests/Piece";
  t.root = testing::node("Piece", {testing::node("Tip")});
  t.root.scale = Vec3(0.5f);
  t.root.position = Vec3(1, 0, 0);
  t.root.children[0].position = Vec3(0, 0, 1);

  // The given position and rotation are the root's world pose and replace the template's own,
  // while the template's scale of 0.5 stays local. Under the holder's scale of 2 the world scale
  // is 1, so the tip stands one unit along the new forward, from z 5 to z 4.
  GameObject& placed = scene.instantiate(t, Vec3(3, 4, 5), quatFromEuler({0, 180, 0}), &holder);
  EXPECT_EQ(placed.transform().parent(), &holder);
  expectNear(placed.transform().position(), {3, 4, 5});
  expectNear(placed.transform().forward(), {0, 0, -1});
  expectNear(placed.transform().localScale(), {0.5f, 0.5f, 0.5f});
  expectNear(placed.transform().find("Tip")->position(), {3, 4, 4});

  // Without a pose, the template's own pose is taken relative to the parent.
  GameObject& local = scene.instantiate(t, &holder);
  expectNear(local.transform().localPosition(), {1, 0, 0});
  // The template's (1, 0, 0) is doubled to (2, 0, 0), and the holder's yaw of 90 turns X onto -Z,
  // so the piece stands at z 10 - 2 = 8.
  expectNear(local.transform().position(), {0, 0, 8});
}

// The world pose is kept between changes: every change above a transform shows in it at once,
// whatever was read before.
TEST_F(TransformTest, TheKeptWorldPoseFollowsEveryChangeAbove) {
  // The world position of a point of the grandchild, computed afresh from the local poses.
  const auto fresh = [](const Transform& t) {
    // Climbs from the transform to the root, putting each ancestor's matrix on the left, so the
    // innermost pose acts on the point first. It reads local poses only, so a stale world pose
    // cannot slip into the expected value.
    Mat4 m(1.0f);
    for (const Transform* at = &t; at; at = at->parent())
      m = glm::translate(Mat4(1.0f), at->localPosition()) * glm::mat4_cast(at->localRotation()) * glm::scale(Mat4(1.0f), at->localScale()) * m;
    return Vec3(m * Vec4(1, 2, 3, 1));
  };
  struct Case {
    const char* what;
    std::function<void(Transform& root, Transform& middle, Transform& leaf, Transform& other)> change;
  };
  const Case cases[] = {
      {"root moved", [](Transform& r, Transform&, Transform&, Transform&) { r.setLocalPosition({5, 0, 0}); }},
      {"root turned", [](Transform& r, Transform&, Transform&, Transform&) { r.setLocalEulerAngles({0, 45, 0}); }},
      {"root scaled", [](Transform& r, Transform&, Transform&, Transform&) { r.setLocalScale({1, 3, 1}); }},
      {"middle placed in the world", [](Transform&, Transform& m, Transform&, Transform&) { m.setPosition({0, 7, 0}); }},
      {"middle turned in the world", [](Transform&, Transform& m, Transform&, Transform&) { m.setEulerAngles({30, 0, 0}); }},
      {"middle moved under another parent", [](Transform&, Transform& m, Transform&, Transform& o) { m.setParent(&o, false); }},
      {"middle moved to the root", [](Transform&, Transform& m, Transform&, Transform&) { m.setParent(nullptr, false); }},
      {"leaf moved, then the root", [](Transform& r, Transform&, Transform& l, Transform&) {
         // The read between the two changes brings the leaf's kept pose up to date again. The
         // later change to the root must still reach it, even though the leaf has been refreshed
         // since the first change.
         l.setLocalPosition({0, 0, 2});
         (void)l.position();
         r.setLocalPosition({0, -4, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Objects from earlier cases stay in the scene under the same names. Each round works through
    // its own references and not by name, so they do not interfere.
    Transform& root = make("Root", {1, 0, 0}, {0, 90, 0}, {2, 2, 2});
    Transform& middle = make("Middle", {0, 1, 0}, {0, 0, 30}, {1, 1, 1}, &root);
    Transform& leaf = make("Leaf", {0, 0, 1}, {10, 0, 0}, {1, 0.5f, 1}, &middle);
    Transform& other = make("Other", {-3, 0, 2}, {0, 0, 90}, {1, 1, 1});
    // Read everything once, so that each pose is kept.
    (void)leaf.transformPoint(Vec3(1, 2, 3));
    (void)leaf.rotation();
    (void)other.localToWorld();
    c.change(root, middle, leaf, other);
    expectNear(leaf.transformPoint(Vec3(1, 2, 3)), fresh(leaf));
    // The inverse must follow the change as well, so a kept inverse matrix has to be dropped
    // together with the forward one.
    expectNear(leaf.inverseTransformPoint(fresh(leaf)), Vec3(1, 2, 3));
    // Facing is the product of the local rotations alone, without the scales. After the root is
    // stretched by 3 on one axis, a direction pushed through the full matrix would come out
    // skewed.
    Quat rotation = leaf.localRotation();
    for (const Transform* at = leaf.parent(); at; at = at->parent()) rotation = at->localRotation() * rotation;
    expectNear(leaf.forward(), rotation * Vec3(0, 0, 1));
  }
}

TEST_F(TransformTest, AnObjectLeftUnderADestroyedParentStandsAtTheRoot) {
  // The parent's last hook takes in an outsider, whose world pose is then read under it.
  struct Taker : Behaviour {
    Transform* outsider = nullptr;
    void onDestroy() override {
      // The outsider keeps its local (0, 1, 0), so under this parent its world position is (10, 1,
      // 0). Once the parent is gone that kept pose is wrong and must give way to (0, 1, 0).
      outsider->setParent(&transform(), false);
      (void)outsider->localToWorld();  // kept while it stands under the parent
    }
  };
  Transform& parent = make("Parent", {10, 0, 0}, {0, 0, 0}, {1, 1, 1});
  Transform& outsider = make("Outsider", {0, 1, 0}, {0, 0, 0}, {1, 1, 1});
  Taker& taker = parent.gameObject().addComponent<Taker>();
  // The hook uses this pointer without a check, so it must be set before the parent is destroyed.
  taker.outsider = &outsider;
  scene.destroy(parent.gameObject());
  runFrames(engine, 1);
  EXPECT_EQ(outsider.parent(), nullptr);
  expectNear(outsider.transformPoint(Vec3(0)), {0, 1, 0});
}

}  // namespace
}  // namespace bd
