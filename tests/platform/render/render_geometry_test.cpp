// The renderer's work that needs no GL: primitive meshes, the camera's matrices, batching by
// material and mesh, and the placement of UI quads and world-space text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/bindings/gl/mesh_builder.h"
#include "platform/bindings/gl/overlay_geometry.h"
#include "platform/bindings/gl/render_list.h"
#include "platform/engine.h"
#include "platform/ui/src/font.h"
#include "platform/core/path.h"

namespace bd {
namespace {

// Checks geometry and draw lists as plain data, so no window or GPU is used. The mesh tests read a
// mesh as a flat list of corners, three to a triangle, and judge its direction by the unnormalised
// cross product from faceNormal, whose sign and length depend on corner order and area. The camera
// tests push world points through projection times view and look at where they land. The batch
// tests fill a scene, call build on one RenderList and read its batches and roads back, sometimes
// after several builds. The overlay tests lay out quads with a font of fixed boxes, so expected
// positions can be worked out by hand.
Vec3 faceNormal(const std::vector<Vec3>& m, size_t i) { return glm::cross(m[i + 1] - m[i], m[i + 2] - m[i]); }
Vec3 centroid(const std::vector<Vec3>& m, size_t i) { return (m[i] + m[i + 1] + m[i + 2]) / 3.0f; }

// A triangle faces outward when its normal has a positive dot product with the vector from a point
// inside the shape to the triangle's centroid. Each shape needs a suitable inner point, which the
// loop below picks.
TEST(RenderMeshes, EveryFaceOfTheClosedShapesPointsOutward) {
  struct Case {
    MeshShape shape;
    // The diameter is 1, so a ratio of 3 makes a capsule 3 high and its half extent in y is 1.5.
    float heightOverDiameter;
    Vec3 extent;  // half size of the mesh's bounding box
  };
  const Case cases[] = {
      {MeshShape::Box, 1, {0.5f, 0.5f, 0.5f}},
      {MeshShape::Sphere, 1, {0.5f, 0.5f, 0.5f}},
      {MeshShape::Cylinder, 1, {0.5f, 0.5f, 0.5f}},
      {MeshShape::Capsule, 1, {0.5f, 0.5f, 0.5f}},
      {MeshShape::Capsule, 3, {0.5f, 1.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    // The number tells cases apart in a failure message, including the two capsules, whose traces
    // differ by 2 through the ratio.
    SCOPED_TRACE(static_cast<int>(c.shape) * 10 + c.heightOverDiameter);
    const std::vector<Vec3> mesh = buildPrimitiveMesh(c.shape, c.heightOverDiameter);
    ASSERT_FALSE(mesh.empty());
    // This has to stop the test, not just report: the loop below reads corners i + 1 and i + 2 and
    // would run past the end of an incomplete triangle.
    ASSERT_EQ(mesh.size() % 3, 0u);
    // The bounds start inside out, so the first point replaces both of them.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : mesh) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    EXPECT_NEAR(hi.y, c.extent.y, 1e-4f);
    EXPECT_NEAR(lo.y, -c.extent.y, 1e-4f);
    EXPECT_NEAR(hi.x, c.extent.x, 1e-4f);
    // Half the length of the capsule's straight part: 1.5 - 0.5 = 1 for the tall one. For the
    // ratio of 1 it is 0, and that capsule is checked like a sphere.
    const float halfStraight = c.extent.y - 0.5f;
    for (size_t i = 0; i < mesh.size(); i += 3) {
      // Away from the centre of a box or sphere, from the axis (or its straight part) of the rest.
      Vec3 from = centroid(mesh, i);
      // Measures from the nearest point of the capsule's inner segment. With a half length of 1, a
      // centroid at y = 1.3 becomes 0.3 above the cap's centre, while one at y = 0.4 becomes 0 and
      // leaves a purely radial vector.
      if (c.shape == MeshShape::Capsule) from.y -= std::clamp(from.y, -halfStraight, halfStraight);
      // Side triangles are compared with the radial direction. Triangles of the end caps have
      // their centroid at y = 0.5 or -0.5 and must keep that y, since their vertical normal would
      // give a dot product of 0 with a horizontal vector.
      if (c.shape == MeshShape::Cylinder && std::abs(std::abs(from.y) - 0.5f) > 1e-4f) from.y = 0;
      // The comparison is strict, so a triangle with no area fails too: its normal is zero.
      ASSERT_GT(glm::dot(faceNormal(mesh, i), from), 0) << "triangle " << i / 3 << " faces inward";
    }
  }
}

// Sharing corners leaves one normal per vertex, which cannot suit all the triangles around it. The
// face normal is therefore required at the third corner of each triangle, the one OpenGL takes
// flat-shaded values from by default.
TEST(RenderMeshes, AnIndexedMeshKeepsEveryTriangleAndGivesItsLastCornerTheFaceNormal) {
  std::vector<Vec3> road;
  // A winding path, swinging up to 5 units to either side, gives the road faces that are not all
  // one plain rectangle.
  for (int z = 0; z < 20; ++z) road.push_back(Vec3(std::sin(z * 0.3f) * 5, 0, z));
  const std::vector<Vec3> meshes[] = {buildPrimitiveMesh(MeshShape::Box), buildPrimitiveMesh(MeshShape::Sphere),
                                      buildPrimitiveMesh(MeshShape::Cylinder), buildPrimitiveMesh(MeshShape::Capsule, 2.5f),
                                      buildRoadMesh(road, 4, Vec3(0))};
  for (const std::vector<Vec3>& list : meshes) {
    SCOPED_TRACE(list.size());
    const IndexedMesh m = indexedWithFaceNormals(list);
    ASSERT_EQ(m.indices.size(), list.size());
    // Each vertex takes two entries, position then normal. Vertex k is therefore at 2k and its
    // normal at 2k + 1, which the index arithmetic below relies on.
    const size_t vertices = m.vertices.size() / 2;
    // A box of 36 corners, for example, must come out with fewer than 24 vertices.
    EXPECT_LT(vertices, list.size() * 2 / 3) << "corners are shared";
    for (size_t i = 0; i < list.size(); ++i) {
      // The range is asserted first because the next check uses this index to read the vertex
      // array.
      ASSERT_LT(m.indices[i], vertices);
      ASSERT_EQ(m.vertices[m.indices[i] * 2], list[i]) << "corner " << i << " in its place and order";
    }
    for (size_t i = 0; i < list.size(); i += 3) {
      // Corners i and i + 1 are left unchecked: they may carry the normal of another triangle that
      // shares the vertex.
      const Vec3 normal = m.vertices[m.indices[i + 2] * 2 + 1];
      EXPECT_NEAR(glm::length(normal), 1, 1e-5f);
      // The new normal has length 1, so dividing both sides by the face normal's length leaves the
      // cosine of the angle between them. Above 0.999 means within about 2.6 degrees, and a
      // reversed winding fails.
      EXPECT_GT(glm::dot(normal, faceNormal(list, i)), 0.999f * glm::length(faceNormal(list, i))) << "triangle " << i / 3;
    }
  }
}

TEST(RenderMeshes, PlaneAndRoadFaceUpAndTheRoadHasItsWidth) {
  const std::vector<Vec3> plane = buildPrimitiveMesh(MeshShape::Plane);
  ASSERT_EQ(plane.size(), 6u);
  for (size_t i = 0; i < plane.size(); i += 3) EXPECT_GT(faceNormal(plane, i).y, 0);

  // Straight ahead along +z, then a quarter turn to the right on a radius of 10.
  std::vector<Vec3> samples = {{0, 0, -2}, {0, 0, -1}};
  // The turn's centre is (10, 0, 0). It runs from (0, 0, 0) at i = 0, which continues the
  // straight, to (10, 0, 10) at i = 20.
  for (int i = 0; i <= 20; ++i) {
    const float a = glm::radians(90.0f * i / 20);
    samples.push_back({10 - 10 * std::cos(a), 0, 10 * std::sin(a)});
  }
  const std::vector<Vec3> road = buildRoadMesh(samples, 4.0f, Vec3(0, 0.5f, 0));
  // There are 23 samples and so 22 steps. The first two lie on one line and merge, leaving 21
  // quads of 6 corners, or 126, which is (23 - 2) * 6.
  ASSERT_EQ(road.size(), (samples.size() - 2) * 6) << "the straight start is one quad, each step of the turn its own";
  for (size_t i = 0; i < road.size(); i += 3) EXPECT_GT(faceNormal(road, i).y, 0) << "triangle " << i / 3;
  for (const Vec3& p : road) {
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    // Distances are taken in the ground plane, since the samples are at y = 0 and the road was
    // lifted by 0.5.
    float nearest = 1e9f;
    for (const Vec3& s : samples) nearest = std::min(nearest, glm::length(Vec3(p.x, 0, p.z) - s));
    EXPECT_NEAR(nearest, 2.0f, 0.02f) << "edge points sit half the width from the path";
  }
  // The first edge pair lies across the way: left at -x, right at +x of a road heading +z.
  EXPECT_NEAR(road[0].x, -2.0f, 1e-5f);
  // One point gives no direction to lay a width across, so the result is an empty mesh and not an
  // error.
  EXPECT_TRUE(buildRoadMesh({{0, 0, 0}}, 4, Vec3(0)).empty());
}

// The distance from p to the nearest of the road's triangles, seen from above.
float distanceFromAbove(const std::vector<Vec3>& road, const Vec3& p) {
  // Height is dropped, so the sloped part of a road is measured by its footprint.
  auto flat = [](const Vec3& v) { return Vec2(v.x, v.z); };
  auto toSegment = [](Vec2 q, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    // Clamping t keeps the nearest point on the segment instead of its endless line. The lower
    // bound on the divisor covers a segment of no length, where t becomes 0 and the distance to a
    // is returned.
    const float t = std::clamp(glm::dot(q - a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
    return glm::length(q - (a + ab * t));
  };
  float nearest = 1e9f;
  const Vec2 q = flat(p);
  for (size_t i = 0; i < road.size(); i += 3) {
    const Vec2 a = flat(road[i]), b = flat(road[i + 1]), c = flat(road[i + 2]);
    // The sign tells on which side of the edge u to v the point lies, and 0 means on its line.
    auto side = [&](Vec2 u, Vec2 v) { return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x); };
    const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    // Equal signs mean the point is inside, and both signs are accepted so winding does not
    // matter. Zero counts as inside, so a point on the seam between two triangles gives exactly 0.
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return 0;
    nearest = std::min({nearest, toSegment(q, a, b), toSegment(q, b, c), toSegment(q, c, a)});
  }
  return nearest;
}

// Merging steps into longer quads must not change the ground a road covers. Points are probed
// across the width at sampled steps, once for a whole road and once for one with its middle left
// out.
TEST(RenderMeshes, ARoadCoversWhatItsStepsCoveredAndItsHoleOnlyBetweenItsEnds) {
  // Straight ahead, a wide turn and a straight on a slope: every sample a quarter metre on.
  std::vector<Vec3> samples;
  for (int i = 0; i < 200; ++i) samples.push_back({0, 0, i * 0.25f});
  // Held as a value, because the loop below grows the vector and needs the same start for every
  // sample.
  const Vec3 turnStart = samples.back();
  for (int i = 1; i <= 120; ++i) {
    // Each step is 0.25 of arc, so the angle is arc over radius. The 120 steps cover 30 metres, or
    // 1.5 radians, about 86 degrees.
    const float a = i * 0.25f / 20;  // a radius of 20
    samples.push_back(turnStart + Vec3(20 - 20 * std::cos(a), 0, 20 * std::sin(a)));
  }
  // Taken from the last step of the turn, so the final straight carries on without a kink seen
  // from above. Its rise of 0.02 per 0.25 is a slope of 8 percent.
  const Vec3 heading = glm::normalize(samples.back() - samples[samples.size() - 2]);
  for (int i = 1; i <= 200; ++i) samples.push_back(samples.back() + heading * 0.25f + Vec3(0, 0.02f, 0));

  struct Case {
    const char* name;
    float hole;
  };
  for (const Case& c : {Case{"whole", 0.0f}, Case{"with a hole", 3.0f}}) {
    SCOPED_TRACE(c.name);
    // The last argument is the width left out along the middle: 3 of a width of 4 leaves a strip
    // of 0.5 at each side.
    const std::vector<Vec3> road = buildRoadMesh(samples, 4.0f, Vec3(0), c.hole);
    // The straights take one quad in many steps; the turn keeps every step.
    EXPECT_LT(road.size(), (samples.size() - 1) * 6 * (c.hole > 0 ? 2 : 1) / 2);
    for (size_t i = 0; i < road.size(); i += 3) EXPECT_GT(faceNormal(road, i).y, 0) << "triangle " << i / 3;
    // Across every step: the points the old one-quad-a-step strip covered are covered, to the
    // millimetre, except in the hole, which leaves the first and last steps whole.
    for (size_t i = 0; i + 1 < samples.size(); i += 7) {
      const Vec3 ahead = samples[i + 1] - samples[i];
      // Up cross ahead gives the right-hand side: +X for a road heading +Z. The slope is taken out
      // first, so offsets across are level.
      const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), Vec3(ahead.x, 0, ahead.z)));
      // The 520 samples make 519 steps, and the last begins at 518 = 7 * 74, so the stride of 7
      // does reach it. Other sample counts could make this loop miss the last step.
      const bool end = i == 0 || i + 2 == samples.size();
      for (float across : {-1.9f, -1.6f, -1.0f, 0.0f, 1.0f, 1.6f, 1.9f}) {
        const Vec3 p = (samples[i] + samples[i + 1]) * 0.5f + side * across;
        // A hole of 3 reaches 1.5 from the middle, so -1, 0 and 1 fall in it while 1.6 and 1.9 on
        // either side do not. With a hole of 0 this is false everywhere, and the whole width must
        // be covered.
        const bool inHole = std::abs(across) < c.hole * 0.5f && !end;
        if (inHole)
          EXPECT_GT(distanceFromAbove(road, p), 0.05f) << "step " << i << " at " << across;
        else
          EXPECT_LT(distanceFromAbove(road, p), 0.002f) << "step " << i << " at " << across;
      }
    }
  }
  const std::vector<Vec3> holed = buildRoadMesh(samples, 4.0f, Vec3(0), 3.0f);
  // The last step starts at size - 2. Exactly 0 is expected, as the probe must lie within a
  // triangle and not merely close to one.
  for (size_t k : {size_t{0}, samples.size() - 2}) {
    const Vec3 middle = (samples[k] + samples[k + 1]) * 0.5f;
    EXPECT_EQ(distanceFromAbove(holed, middle), 0) << "the ends are whole (step " << k << ")";
  }
}

// The three sizes differ so that a wrong component shows. The sphere takes x for all axes, the
// cylinder takes x as its diameter and y as its height, and the plane ignores y.
TEST(RenderMeshes, ScaleTurnsTheUnitMeshIntoTheRenderersSize) {
  const Vec3 size(2, 3, 4);
  EXPECT_EQ(primitiveScale(MeshShape::Box, size), Vec3(2, 3, 4));
  EXPECT_EQ(primitiveScale(MeshShape::Sphere, size), Vec3(2, 2, 2));
  EXPECT_EQ(primitiveScale(MeshShape::Cylinder, size), Vec3(2, 3, 2));
  EXPECT_EQ(primitiveScale(MeshShape::Capsule, size), Vec3(2, 2, 2));  // its height is in the mesh
  EXPECT_EQ(primitiveScale(MeshShape::Plane, size), Vec3(2, 1, 4));
}

// Where a world point lands in normalised device coordinates.
Vec3 project(const CameraView& v, const Vec3& world) {
  const Vec4 clip = v.projection * v.view * Vec4(world, 1);
  return Vec3(clip) / clip.w;
}

// The members are initialised in the order they are declared, and each one needs the one before
// it, so they cannot be reordered. GoogleTest builds a new fixture for each test, so poses and
// settings do not carry over.
class RenderCamera : public ::testing::Test {
 protected:
  Engine engine;
  GameObject& holder = engine.scene().createObject("Holder");
  GameObject& cameraObject = engine.scene().createObject("Camera", &holder.transform());
  Camera& camera = cameraObject.addComponent<Camera>();
};

TEST_F(RenderCamera, ForwardIsPlusZRightIsPlusXAndTheParentCounts) {
  holder.transform().setPosition(Vec3(10, 0, 0));
  holder.transform().setEulerAngles(Vec3(0, 90, 0));  // the holder faces +X
  cameraObject.transform().setLocalPosition(Vec3(0, 2, 0));
  const CameraView v = cameraView(camera, 9.0f / 16.0f);
  // A turn about y does not move the local offset (0, 2, 0), so the camera ends at the holder's
  // position plus 2 in height.
  EXPECT_NEAR(glm::length(v.position - Vec3(10, 2, 0)), 0, 1e-4f);

  const Vec3 ahead = project(v, Vec3(20, 2, 0));
  EXPECT_NEAR(ahead.x, 0, 1e-4f);
  EXPECT_NEAR(ahead.y, 0, 1e-4f);
  // Depth between -1 and 1 is GL's range between the near and far planes.
  EXPECT_GT(ahead.z, -1);
  EXPECT_LT(ahead.z, 1);
  // Facing +X, the camera's right is world -Z; up stays up.
  EXPECT_GT(project(v, Vec3(20, 2, -1)).x, 0.05f);
  EXPECT_GT(project(v, Vec3(20, 3, 0)).y, 0.05f);
  // Behind the camera is outside the view volume.
  const Vec4 behind = v.projection * v.view * Vec4(0, 2, 0, 1);
  // In a perspective projection w is the distance ahead of the camera, negative behind it. The
  // test reads w itself because dividing by it, as project does, would hide the sign.
  EXPECT_LT(behind.w, 0);
}

TEST_F(RenderCamera, FieldOfViewSetsTheVerticalSpread) {
  const float aspect = 0.5f;
  for (float fov : {30.0f, 60.0f, 90.0f}) {
    camera.fieldOfView = fov;
    const CameraView v = cameraView(camera, aspect);
    // The point at the top edge of the view, 10 units ahead.
    const float top = 10 * std::tan(glm::radians(fov / 2));
    EXPECT_NEAR(project(v, Vec3(0, top, 10)).y, 1, 1e-3f) << fov;
    // The horizontal spread follows from the aspect, width over height. At 90 degrees top is 10,
    // so the right edge is at x = 5.
    EXPECT_NEAR(project(v, Vec3(top * aspect, 0, 10)).x, 1, 1e-3f) << fov;
  }
}

// Holds one scene and one RenderList per test. Tests set up renderers through the helpers, adjust
// the returned references, then build. Since the list outlives a build, a second build in the same
// test also checks that nothing from the first one is left over.
class RenderBatches : public ::testing::Test {
 protected:
  Engine engine;
  Material fallback;
  RenderList list;

  // Every call makes a separate material, even for a name already used, and the tests tell
  // materials apart by address. An alpha below 1 makes one see-through.
  static MaterialPtr material(const char* name, float alpha = 1) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color.a = alpha;
    return m;
  }
  // The pointer is moved into the renderer, so a material passed as a temporary has no other owner
  // in the test.
  MeshRenderer& renderer(MaterialPtr m, MeshShape shape, Vec3 size = Vec3(1)) {
    GameObject& o = engine.scene().createObject("Mesh");
    auto& r = o.addComponent<MeshRenderer>();
    r.material = std::move(m);
    r.shape = shape;
    r.size = size;
    return r;
  }
  // Counts through the batches themselves, to be compared with the total the list reports.
  size_t batchedInstances() const {
    size_t n = 0;
    for (const Batch* b : list.batches()) n += b->instances.size();
    return n;
  }
};

TEST_F(RenderBatches, ThousandsOfObjectsMakeOneBatchPerMaterialAndMesh) {
  const MaterialPtr materials[3] = {material("Gold"), material("Track"), material("Hurdle")};
  // The remainders by 3 and by 2 combine in all six ways, so each pair of material and shape gets
  // 333 or 334 objects.
  for (int i = 0; i < 2000; ++i) renderer(materials[i % 3], i % 2 ? MeshShape::Box : MeshShape::Sphere);
  list.build(engine.scene(), fallback);
  EXPECT_EQ(list.batches().size(), 6u);
  EXPECT_EQ(list.instanceCount(), 2000u);
  EXPECT_EQ(batchedInstances(), 2000u);
  for (const Batch* b : list.batches()) {
    for (const MeshInstance& inst : b->instances) ASSERT_TRUE(inst.color == Color{});
  }
}

TEST_F(RenderBatches, OnlyActiveVisibleRenderersAreDrawnAndUnsetMaterialsFallBack) {
  const MaterialPtr gold = material("Gold");
  renderer(gold, MeshShape::Box);
  renderer(gold, MeshShape::Box).visible = false;
  renderer(gold, MeshShape::Box).gameObject().setActive(false);
  MeshRenderer& parented = renderer(gold, MeshShape::Box);
  GameObject& hiddenParent = engine.scene().createObject("Hidden");
  // This renderer and its own object stay active. It must drop out through its inactive parent
  // alone.
  parented.transform().setParent(&hiddenParent.transform());
  hiddenParent.setActive(false);
  renderer(nullptr, MeshShape::Box);
  list.build(engine.scene(), fallback);
  // Of five renderers two remain: the plain gold one and the one without a material, which is
  // filed under the fallback.
  ASSERT_EQ(list.batches().size(), 2u);
  EXPECT_EQ(list.instanceCount(), 2u);
  bool sawFallback = false;
  for (const Batch* b : list.batches()) sawFallback |= b->material == &fallback;
  EXPECT_TRUE(sawFallback);

  // A renderer switched off later leaves no stale instance behind.
  for (MeshRenderer* r : engine.scene().findObjectsOfType<MeshRenderer>()) r->visible = false;
  list.build(engine.scene(), fallback);
  EXPECT_TRUE(list.batches().empty());
}

TEST_F(RenderBatches, SeeThroughMaterialsComeLastAndCapsuleProportionsGetTheirOwnMesh) {
  const MaterialPtr glass = material("Glass", 0.5f), solid = material("Solid");
  // The see-through box is created first, so being last in the list below cannot come from
  // creation order.
  renderer(glass, MeshShape::Box);
  renderer(solid, MeshShape::Capsule, Vec3(1, 2, 1));
  renderer(solid, MeshShape::Capsule, Vec3(2, 4, 2));  // the same proportions
  renderer(solid, MeshShape::Capsule, Vec3(1, 3, 1));
  renderer(solid, MeshShape::Sphere);
  list.build(engine.scene(), fallback);
  // The capsules have height to width ratios of 2, 2 and 3, so the first two share a batch
  // although their sizes differ. Two capsule batches, the sphere and the glass box make four.
  ASSERT_EQ(list.batches().size(), 4u);
  EXPECT_EQ(list.batches().back()->material, glass.get());
  int capsuleBatches = 0;
  for (const Batch* b : list.batches()) capsuleBatches += b->mesh.shape == MeshShape::Capsule;
  EXPECT_EQ(capsuleBatches, 2);
}

TEST_F(RenderBatches, InstancesCarryTheWorldPoseOffsetAndSize) {
  MeshRenderer& r = renderer(material("Gold"), MeshShape::Cylinder, Vec3(2, 3, 4));
  r.offset = Vec3(0, 1, 0);
  r.color = Color{1, 0, 0, 1};
  GameObject& parent = engine.scene().createObject("Parent");
  parent.transform().setPosition(Vec3(5, 0, 0));
  parent.transform().setLocalScale(Vec3(2));
  // Passing false lets the parent's position and scale act on the object, which the expected
  // points below depend on.
  r.transform().setParent(&parent.transform(), false);
  list.build(engine.scene(), fallback);
  ASSERT_EQ(list.batches().size(), 1u);
  const MeshInstance& inst = list.batches()[0]->instances.at(0);
  // The unit mesh's top centre (0, 0.5, 0): lifted by the offset, stretched by size and parent scale.
  const Vec3 top = Vec3(inst.model * Vec4(0, 0.5f, 0, 1));
  // The top is at 1 + 0.5 * 3 = 2.5 in the object's space, and the parent's scale makes it 5, so
  // the point is (5, 5, 0). The offset is scaled by the parent but not by the renderer's size.
  EXPECT_NEAR(glm::length(top - Vec3(5, 2 * (1 + 1.5f), 0)), 0, 1e-4f);
  const Vec3 side = Vec3(inst.model * Vec4(0.5f, 0, 0, 1));
  EXPECT_NEAR(side.x, 5 + 2 * 1.0f, 1e-4f);  // diameter 2, in a parent of scale 2
  EXPECT_TRUE(inst.color == r.color);
}

TEST_F(RenderBatches, RoadsAreDrawnAlongTheirPathAndNeedOne) {
  GameObject& track = engine.scene().createObject("Track");
  auto& path = track.addComponent<LevelPath>();
  path.points = {{0, 0, 0}, {0, 0, 10}};
  path.rebuild();
  auto& road = track.addComponent<MeshRenderer>();
  road.shape = MeshShape::Road;
  road.path = Ref<LevelPath>(&path);
  renderer(material("Gold"), MeshShape::Road);  // no path: nothing to draw
  list.build(engine.scene(), fallback);
  // The road with a path is listed here, and neither road enters the batches.
  ASSERT_EQ(list.roads().size(), 1u);
  EXPECT_EQ(list.roads()[0].renderer, &road);
  EXPECT_TRUE(list.batches().empty());
}

TEST_F(RenderBatches, BatchesKeepTheOrderTheSceneFirstShowedThem) {
  // See-through batches blend in their order, so it must not hang on where materials live.
  std::vector<MaterialPtr> materials;
  // Twelve separate allocations make it unlikely that address order happens to match creation
  // order, so sorting by pointer would show up.
  for (int i = 0; i < 12; ++i) materials.push_back(material(("Glass " + std::to_string(i)).c_str(), 0.5f));
  for (const MaterialPtr& m : materials) renderer(m, MeshShape::Box);
  // The second round checks that the order also holds when the list is built again.
  for (int frame = 0; frame < 2; ++frame) {
    list.build(engine.scene(), fallback);
    ASSERT_EQ(list.batches().size(), materials.size());
    for (size_t i = 0; i < materials.size(); ++i) EXPECT_EQ(list.batches()[i]->material, materials[i].get()) << "frame " << frame;
  }
}

TEST_F(RenderBatches, RoadsComeFromTheHighestDownAndAnOpaqueOneHidesTheMiddleOfTheOneUnderIt) {
  GameObject& track = engine.scene().createObject("Track");
  auto& path = track.addComponent<LevelPath>();
  path.points = {{0, 0, 0}, {0, 0, 10}};
  path.rebuild();
  GameObject& other = engine.scene().createObject("Other");
  auto& otherPath = other.addComponent<LevelPath>();
  otherPath.points = {{5, 0, 0}, {5, 0, 10}};
  otherPath.rebuild();
  // The return type is spelled out so that callers get the renderer in the scene itself: bandOf
  // finds a road by that address.
  auto road = [&](LevelPath& on, float width, Vec3 offset, const MaterialPtr& m) -> MeshRenderer& {
    auto& r = engine.scene().createObject("Road").addComponent<MeshRenderer>();
    r.shape = MeshShape::Road;
    r.path = Ref<LevelPath>(&on);
    r.size = Vec3(width, 1, 1);
    r.offset = offset;
    r.material = m;
    return r;
  };
  const MaterialPtr paint = material("Paint"), glass = material("Glass", 0.5f);
  // The roads are not created in order of height. By offset they must come out as elsewhere, film,
  // shifted, top, curb.
  MeshRenderer& curb = road(path, 6.5f, {0, 0.012f, 0}, paint);
  MeshRenderer& top = road(path, 6.0f, {0, 0.025f, 0}, paint);
  MeshRenderer& film = road(path, 8.0f, {0, 0.04f, 0}, glass);
  MeshRenderer& shifted = road(path, 4.0f, {1, 0.03f, 0}, paint);
  MeshRenderer& elsewhere = road(otherPath, 2.0f, {0, 0.05f, 0}, paint);
  list.build(engine.scene(), fallback);
  const std::vector<RoadDraw>& roads = list.roads();
  ASSERT_EQ(roads.size(), 5u);
  for (size_t i = 1; i < roads.size(); ++i) EXPECT_GE(roads[i - 1].renderer->offset.y, roads[i].renderer->offset.y);

  // Returns -1 for a renderer missing from the list, so that cannot pass for a band of 0. For the
  // curb the expected width is 6 - 0.52 = 5.48.
  auto bandOf = [&](const MeshRenderer& r) {
    for (const RoadDraw& d : roads)
      if (d.renderer == &r) return hiddenBand(d, roads);
    return -1.0f;
  };
  // Only the opaque road over it on its own path, in line with it, hides the curb's middle, and
  // the band stops a margin short of that road's edges.
  EXPECT_NEAR(bandOf(curb), 6.0f - 2 * 0.26f, 1e-4f);
  EXPECT_EQ(bandOf(top), 0) << "a see-through road over it hides nothing";
  EXPECT_EQ(bandOf(film), 0);
  EXPECT_EQ(bandOf(shifted), 0) << "the shifted road is the highest in line with itself";
  // It is the highest of all, and no other road shares its path.
  EXPECT_EQ(bandOf(elsewhere), 0);
}

TEST_F(RenderBatches, ABatchLeftEmptyIsNotDrawnAndOutlivesItsMaterial) {
  MeshRenderer& r = renderer(material("Old"), MeshShape::Box);
  list.build(engine.scene(), fallback);
  r.material = material("New");  // the old material is freed; its batch is left empty
  // The first material had no other owner, so replacing it freed it. This build has to get by
  // without reading it.
  list.build(engine.scene(), fallback);
  ASSERT_EQ(list.batches().size(), 1u);
  EXPECT_EQ(list.batches()[0]->material->name, "New");
  r.visible = false;
  list.build(engine.scene(), fallback);
  EXPECT_TRUE(list.batches().empty());
  r.visible = true;
  list.build(engine.scene(), fallback);
  ASSERT_EQ(list.batches().size(), 1u);
  // One instance, not two: hiding and showing the renderer again must not add to what earlier
  // builds stored.
  EXPECT_EQ(list.batches()[0]->instances.size(), 1u);
}

TEST_F(RenderBatches, AFrustumLeavesOutOnlyWhatLiesWhollyOutsideTheView) {
  // A camera at the origin looking along +Z: at 10 units ahead the view spans 5.77 to each side.
  GameObject& cam = engine.scene().createObject("Camera");
  Camera& camera = cam.addComponent<Camera>();
  camera.fieldOfView = 60;
  camera.farClip = 100;
  const CameraView view = cameraView(camera, 1.0f);
  struct Case {
    const char* name;
    MeshShape shape;
    Vec3 position, size;
    bool shown;
  };
  // Half the view is 10 * tan(30) = 5.77 at this distance. The sphere at 6.3 with radius 1 reaches
  // in to 5.3, the box at 14 with half width 10 reaches 4, and the capsule at height 10 with half
  // height 6 comes down to 4.
  const Case cases[] = {
      {"ahead", MeshShape::Box, {0, 0, 10}, Vec3(1), true},
      {"behind", MeshShape::Box, {0, 0, -10}, Vec3(1), false},
      {"off to the right", MeshShape::Box, {30, 0, 10}, Vec3(1), false},
      {"below", MeshShape::Sphere, {0, -20, 10}, Vec3(1), false},
      {"past the far clip", MeshShape::Box, {0, 0, 150}, Vec3(1), false},
      {"centre outside, edge inside", MeshShape::Sphere, {6.3f, 0, 10}, Vec3(2), true},
      {"stretched into the view", MeshShape::Box, {14, 0, 10}, {20, 1, 1}, true},
      {"tall capsule reaching down into it", MeshShape::Capsule, {0, 10, 10}, {1, 12, 1}, true},
      {"across the near plane", MeshShape::Plane, {0, -1, 0}, {4, 1, 4}, true},
  };
  for (const Case& c : cases) {
    // Each case has a material named after it, so the names of the batches tell which cases were
    // kept.
    MeshRenderer& r = renderer(material(c.name), c.shape, c.size);
    r.transform().setPosition(c.position);
  }
  const Frustum frustum(view.viewProjection);
  // The frustum is an optional argument. Without it, as in the other tests here, renderers are not
  // left out for lying outside a view.
  list.build(engine.scene(), fallback, &frustum);
  std::set<std::string> shown;
  for (const Batch* b : list.batches()) shown.insert(b->material->name);
  for (const Case& c : cases) EXPECT_EQ(shown.count(c.name) == 1, c.shown) << c.name;
}

// Whether the screen point (GL's -1..1) sees the plane y = height within half its size of the
// origin and between the camera's clips.
bool seesGround(const CameraView& v, Vec2 ndc, float height, float half) {
  const Mat4 inverse = glm::inverse(v.viewProjection);
  // Takes the screen point back to world space at depth -1 and 1, the two ends of its line of
  // sight between the clips. The division by w below is needed because the inverse is a projective
  // matrix too.
  const Vec4 n = inverse * Vec4(ndc, -1, 1), f = inverse * Vec4(ndc, 1, 1);
  const Vec3 nearPoint = Vec3(n) / n.w, farPoint = Vec3(f) / f.w;
  // t is how far along that line the height is reached, 0 at the near clip and 1 at the far one.
  const float t = (height - nearPoint.y) / (farPoint.y - nearPoint.y);
  // Written as a negated range so that a NaN is also refused. That arises when the line runs level
  // at exactly the plane's height, giving 0 divided by 0.
  if (!(t >= 0 && t <= 1)) return false;
  const Vec3 hit = nearPoint + (farPoint - nearPoint) * t;
  return std::abs(hit.x) <= half && std::abs(hit.z) <= half;
}

TEST_F(RenderBatches, AGroundCoversTheRowsBelowWhereItMeetsTheFarClipOrItsEdge) {
  GameObject& cam = engine.scene().createObject("Camera");
  Camera& camera = cam.addComponent<Camera>();
  camera.fieldOfView = 60;
  camera.farClip = 200;
  struct Case {
    const char* name;
    Vec3 eye, euler;
    float groundHalf;  // of a ground at y = 0
    // A negative scale on one axis reverses the winding, so the plane seen from above shows its
    // back.
    float mirror;      // -1 turns the plane inside out
    bool covers;
  };
  // In the case that is too small, the eye is 6 up and looks 20 degrees down, so the bottom of a
  // 60 degree view looks 50 degrees down. It meets the ground 6 / tan(50), about 5, ahead, beyond
  // the half size of 2.
  const Case cases[] = {
      {"looking ahead and down, past the far clip", {0, 6, 0}, {20, 0, 0}, 700, 1, true},
      {"looking ahead, to the ground's near edge", {0, 6, 0}, {10, 30, 0}, 60, 1, true},
      {"straight down onto it", {0, 10, 0}, {90, 0, 0}, 700, 1, true},
      {"from below, its back", {0, -6, 0}, {-20, 0, 0}, 700, 1, false},
      {"looking up, away from it", {0, 6, 0}, {-60, 0, 0}, 700, 1, false},
      {"too small to reach the bottom corners", {0, 6, 0}, {20, 0, 0}, 2, 1, false},
      {"turned inside out", {0, 6, 0}, {20, 0, 0}, 700, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cam.transform().setPosition(c.eye);
    cam.transform().setEulerAngles(c.euler);
    const CameraView v = cameraView(camera, 9.0f / 16.0f);
    // The unit plane spans -0.5 to 0.5, so it is scaled by twice the half size: 700 makes it 1400
    // across.
    const Mat4 model = glm::scale(Mat4(1.0f), Vec3(2 * c.groundHalf * c.mirror, 1, 2 * c.groundHalf));
    const float top = planeCoversUpTo(v.viewProjection, model, v.position);
    if (!c.covers) {
      // -1 is the bottom edge of the screen, so it means that no rows are covered.
      EXPECT_EQ(top, -1);
      continue;
    }
    ASSERT_GT(top, -1);
    // Every point of the rows up to it sees the ground; just above it, some point does not.
    for (float y = -1; y <= top - 0.01f; y += 0.05f)
      for (float x : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) ASSERT_TRUE(seesGround(v, {x, y}, 0, c.groundHalf)) << x << ", " << y;
    // At 1 the ground fills the view to its top edge and there is no row above to test.
    if (top < 1) {
      const float above = top + 0.01f;
      // A row counts as covered only if all of it is, so one miss among left, right and middle is
      // enough.
      EXPECT_FALSE(seesGround(v, {-1, above}, 0, c.groundHalf) && seesGround(v, {1, above}, 0, c.groundHalf) &&
                   seesGround(v, {0, above}, 0, c.groundHalf));
    }
  }
}

TEST_F(RenderBatches, ARoadIsDrawnOnlyInTheStretchesThatMayShow) {
  GameObject& cam = engine.scene().createObject("Camera");
  Camera& camera = cam.addComponent<Camera>();
  camera.farClip = 100;
  const CameraView view = cameraView(camera, 1.0f);
  const Frustum frustum(view.viewProjection);
  // A road from 150 behind the camera to 250 ahead, past the far clip, and back behind it.
  std::vector<Vec3> samples;
  for (int z = -150; z <= 250; ++z) samples.push_back(Vec3(0, -1, z));
  for (int x = 1; x <= 30; ++x) samples.push_back(Vec3(x * 2, -1, 250 - x));
  const std::vector<Vec3> road = buildRoadMesh(samples, 4.0f, Vec3(0));
  const std::vector<MeshChunk> chunks = chunksOf(road, 1);
  ASSERT_GT(chunks.size(), 10u);
  // Each chunk must start where the one before it ended. With the total checked after the loop,
  // this shows that the chunks hold every vertex once, with no gap or overlap.
  size_t next = 0;
  for (const MeshChunk& c : chunks) {
    EXPECT_EQ(c.firstVertex, next) << "chunks follow each other";
    EXPECT_EQ(c.vertexCount % 3, 0u) << "whole triangles";
    next += c.vertexCount;
  }
  EXPECT_EQ(next, road.size());

  std::vector<MeshChunk> runs;
  visibleRuns(chunks, frustum, runs);
  // Neighbouring chunks that may show are joined, so the stretch ahead needs a single range of
  // vertices.
  ASSERT_EQ(runs.size(), 1u) << "the stretch ahead is one run";
  const MeshChunk& run = runs[0];
  EXPECT_LT(run.vertexCount, road.size() / 2);
  // Every triangle with a corner in the view is in the run.
  for (size_t i = 0; i < road.size(); i += 3) {
    bool seen = false;
    for (size_t k = i; k < i + 3; ++k) {
      const Vec4 clip = view.projection * view.view * Vec4(road[k], 1);
      // Compares with w instead of dividing by it, and w > 0 rules out corners behind the camera.
      seen |= clip.w > 0 && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w && std::abs(clip.z) <= clip.w;
    }
    if (seen) {
      // Testing the triangle's first corner is enough, because the chunks were checked to hold
      // whole triangles.
      EXPECT_TRUE(i >= run.firstVertex && i < run.firstVertex + run.vertexCount) << "triangle " << i / 3;
    }
  }
}

// A font whose every letter is a 10 x 20 box, 30 pixels per line at the layout size.
class BoxFont : public Font {
 public:
  const ImageData& atlas() const override { return atlas_; }
  // Ignores the requested size and adds to out without clearing it. The returned width is 10 per
  // letter, so three letters give 30, the same as the line height.
  float layout(std::string_view text, float, std::vector<GlyphQuad>& out) const override {
    float x = 0;
    for (size_t i = 0; i < text.size(); ++i, x += 10) out.push_back({{x, 5}, {x + 10, 25}, {0, 0}, {1, 1}});
    return x;
  }
  float lineHeight(float) const override { return 30; }

 private:
  ImageData atlas_;
};

TEST(RenderOverlay, UiQuadsLandWhereTheCanvasFitsAndShareRunsByImage) {
  UiDrawList list;
  list.offset = Vec2(0, 100);
  list.scale = 0.5f;
  ImageData picture;
  auto quad = [](const ImageData* texture, Vec2 topLeft) {
    UiQuad q;
    q.corners[0] = topLeft;
    q.corners[1] = topLeft + Vec2(100, 0);
    q.corners[2] = topLeft + Vec2(100, 50);
    q.corners[3] = topLeft + Vec2(0, 50);
    q.texture = texture;
    return q;
  };
  // Expected runs are 12, 6 and 6 vertices. The last quad has no image, like the first two, but
  // may not join them: it has to be drawn after the picture between them.
  list.quads = {quad(nullptr, {0, 0}), quad(nullptr, {1080, 1920}), quad(&picture, {0, 0}), quad(nullptr, {0, 0})};
  QuadGeometry out;
  appendUiQuads(list, out);
  ASSERT_EQ(out.vertices().size(), 24u);
  EXPECT_EQ(out.vertices()[0].position, Vec3(0, 100, 0));
  // Canvas points are scaled, then shifted: 1080 * 0.5 = 540 and 1920 * 0.5 + 100 = 1060. Vertex 6
  // is the first of the second quad, at six vertices a quad.
  EXPECT_EQ(out.vertices()[6].position, Vec3(540, 1060, 0));  // the canvas's bottom right corner
  ASSERT_EQ(out.runs().size(), 3u);
  EXPECT_EQ(out.runs()[0].vertexCount, 12u);
  EXPECT_EQ(out.runs()[1].image, &picture);
  EXPECT_EQ(out.runs()[2].firstVertex, 18u);
}

TEST(RenderOverlay, WorldTextIsCentredOnItsObjectOneLineHighFacingTheCamera) {
  Engine engine;
  GameObject& camObject = engine.scene().createObject("Camera");
  camObject.transform().setEulerAngles(Vec3(0, 90, 0));  // looking along +X: its right is -Z
  auto& camera = camObject.addComponent<Camera>();
  GameObject& label = engine.scene().createObject("Score");
  label.transform().setPosition(Vec3(10, 3, 0));
  auto& text = label.addComponent<TextMesh>();
  text.text = "+10";  // three boxes, 30 px wide, on a 30 px line
  // The size is the height of a line in world units, so with 30 px lines one pixel is 2 / 30 of a
  // unit.
  text.size = 2;
  BoxFont font;
  const CameraView view = cameraView(camera, 1);

  QuadGeometry out;
  appendWorldText(text, font, view, out);
  ASSERT_EQ(out.vertices().size(), 18u);
  Vec3 lo(1e9f), hi(-1e9f);
  for (const QuadVertex& v : out.vertices()) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    EXPECT_EQ(v.coverage, 1.0f);
  }
  EXPECT_NEAR(lo.x, 10, 1e-4f);
  EXPECT_NEAR(hi.x, 10, 1e-4f);  // in the camera's plane
  EXPECT_NEAR(lo.z, -1, 1e-4f);  // 30 px across at 2/30 units per px, centred
  EXPECT_NEAR(hi.z, 1, 1e-4f);
  EXPECT_NEAR(hi.y, 3 + (15 - 5) * 2.0f / 30, 1e-4f);  // glyph top 5 px below the line top
  EXPECT_NEAR(lo.y, 3 - (25 - 15) * 2.0f / 30, 1e-4f);
  // The first glyph starts at the camera's left (+Z here).
  EXPECT_NEAR(out.vertices()[0].position.z, 1, 1e-4f);

  text.billboard = false;  // now it lies in its own XY plane
  // appendWorldText adds to what is there, so the quads of the first call must go before vertex 0
  // is read again.
  out.clear();
  appendWorldText(text, font, view, out);
  // The text is 2 units wide and centred on x = 10, so its left edge is at 9.
  EXPECT_NEAR(out.vertices()[0].position.x, 9, 1e-4f);
  EXPECT_NEAR(out.vertices()[0].position.z, 0, 1e-4f);

  text.text.clear();
  out.clear();
  appendWorldText(text, font, view, out);
  EXPECT_TRUE(out.vertices().empty());
}

// Where a world point shows in the view: x and y from -1 to 1 inside it.
Vec2 shownAt(const CameraView& view, const Vec3& world) {
  const Vec4 clip = view.projection * view.view * Vec4(world, 1.0f);
  return Vec2(clip.x, clip.y) / clip.w;
}

TEST(RenderOverlay, AWorldTextKeptOnScreenSlidesInsideTheViewWithItsPrefix) {
  Engine engine;
  GameObject& camObject = engine.scene().createObject("Camera");
  auto& camera = camObject.addComponent<Camera>();  // at the origin looking along +Z
  GameObject& label = engine.scene().createObject("Score");
  auto& text = label.addComponent<TextMesh>();
  text.text = "10";
  text.prefix = "+";  // three boxes, 30 px wide, on a 30 px line
  text.size = 1;
  BoxFont font;
  const CameraView view = cameraView(camera, 9.0f / 16);
  // Places the label and returns the lower and upper corners of its box on screen. The geometry is
  // new on each call, so earlier quads cannot widen the box.
  auto shown = [&](const Vec3& at) {
    label.transform().setPosition(at);
    QuadGeometry out;
    appendWorldText(text, font, view, out);
    Vec2 lo(1e9f), hi(-1e9f);
    for (const QuadVertex& v : out.vertices()) {
      lo = glm::min(lo, shownAt(view, v.position));
      hi = glm::max(hi, shownAt(view, v.position));
    }
    return std::make_pair(lo, hi);
  };

  // Well inside, it stays where it is, prefix and all.
  text.keepOnScreen = true;
  auto [lo, hi] = shown(Vec3(0, 0, 10));
  EXPECT_NEAR((lo.x + hi.x) / 2, 0, 1e-4f);
  // The text is 1 unit wide, and at depth 10 a unit covers projection[0][0] / 10 of the view's -1
  // to 1 range. Leaving out the prefix would make it two thirds as wide.
  EXPECT_NEAR(hi.x - lo.x, 1.0f * view.projection[0][0] / 10, 1e-3f) << "three boxes as wide as the line is high";

  struct Edge {
    const char* name;
    Vec3 at;
  };
  for (const Edge& e : {Edge{"right", {6, 0, 10}}, Edge{"left", {-6, 0, 10}}, Edge{"top", {0, 9, 10}}, Edge{"bottom", {0, -9, 10}},
                        Edge{"corner", {5, 8, 10}}}) {
    text.keepOnScreen = false;
    const auto [freeLo, freeHi] = shown(e.at);
    // Guards the test itself: if the free text already fitted, the checks on the kept text would
    // prove nothing.
    EXPECT_TRUE(freeLo.x < -1 || freeHi.x > 1 || freeLo.y < -1 || freeHi.y > 1) << e.name << ": the case must start outside";
    text.keepOnScreen = true;
    const auto [keptLo, keptHi] = shown(e.at);
    EXPECT_GE(keptLo.x, -1) << e.name;
    EXPECT_LE(keptHi.x, 1) << e.name;
    EXPECT_GE(keptLo.y, -1) << e.name;
    EXPECT_LE(keptHi.y, 1) << e.name;
    // The text must be moved into view and not shrunk to fit.
    EXPECT_NEAR(keptHi.x - keptLo.x, freeHi.x - freeLo.x, 1e-3f) << e.name << ": same size on screen";
  }
}

}  // namespace
}  // namespace bd
