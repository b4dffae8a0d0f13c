#pragma once
// What one frame draws, gathered from the scene without touching GL: the camera's matrices and
// the mesh renderers grouped into batches of one material and one mesh, each batch a single
// instanced draw call.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/rendering.h"

namespace bd {

class Scene;
class LevelPath;

struct CameraView {
  Mat4 view{1.0f};        // world to GL eye space; flips Z, the only place that knows GL is right-handed
  Mat4 projection{1.0f};
  Mat4 viewProjection{1.0f};  // projection * view
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
};

// The camera as GL sees it, for a viewport of the given width / height.
CameraView cameraView(const Camera& camera, float aspect);

// The six planes of what a camera sees (left, right, bottom, top, near, far), facing inward.
class Frustum {
 public:
  explicit Frustum(const Mat4& viewProjection);
  // False only when the ball lies wholly outside one of the planes: nothing of it can show.
  bool mayShow(const Vec3& centre, float radius) const;

 private:
  std::array<Vec4, 6> planes_;
};

// How far up the screen, in GL's -1..1 units from its bottom edge, the unit plane of the given
// model matrix covers whole rows of it: a ground that reaches past the far clip hides the sky
// below where they meet. -1 where it covers no whole row (or shows its back, which is culled).
float planeCoversUpTo(const Mat4& viewProjection, const Mat4& model, const Vec3& eye);

// A stretch of a long mesh's vertices (whole triangles) and a ball that holds them.
struct MeshChunk {
  size_t firstVertex = 0, vertexCount = 0;
  Vec3 centre{0.0f};
  float radius = 0;
};

// The triangles (three vertices each) in chunks of trianglesPerChunk, the last one shorter.
std::vector<MeshChunk> chunksOf(const std::vector<Vec3>& positions, size_t trianglesPerChunk);

// The runs of consecutive chunks that may show, each as one stretch of vertices (centre and
// radius unset), into out (cleared first).
void visibleRuns(const std::vector<MeshChunk>& chunks, const Frustum& frustum, std::vector<MeshChunk>& out);

// A primitive mesh: its shape and, for the capsule, its height in hundredths of its diameter.
struct MeshKey {
  MeshShape shape = MeshShape::Box;
  int variant = 0;
  bool operator==(const MeshKey&) const = default;
};

struct MeshInstance {
  Mat4 model;
  Color color;
};

struct Batch {
  const Material* material = nullptr;
  MeshKey mesh;
  std::vector<MeshInstance> instances;
};

// A road: a strip along its path, in world space.
struct RoadDraw {
  const MeshRenderer* renderer = nullptr;
  const Material* material = nullptr;
  Color color;
};

// The width of the band down the middle of a road that an opaque road lying over it on the same
// path hides from view (0: none); the band stops short of the upper road's edges by more than the
// camera can see under them.
float hiddenBand(const RoadDraw& road, const std::vector<RoadDraw>& roads);

class RenderList {
 public:
  // Gathers every active, visible mesh renderer; those without a material use fallback. Given the
  // camera's frustum, leaves out the primitives wholly outside it (roads are always kept).
  void build(Scene& scene, const Material& fallback, const Frustum* frustum = nullptr);
  // Forgets every batch (their materials are about to go).
  void clear();

  // Opaque batches first, then the see-through ones (material alpha below 1).
  const std::vector<const Batch*>& batches() const { return ordered_; }
  // From the highest down: an opaque road hides the parts of the ones under it.
  const std::vector<RoadDraw>& roads() const { return roads_; }
  size_t instanceCount() const { return instances_; }

 private:
  struct Key {
    const Material* material;
    MeshKey mesh;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  std::unordered_map<Key, Batch, KeyHash> batches_;  // kept across frames so vectors keep their capacity
  // In the order the scene first showed them, so that the same scene draws in the same order
  // (see-through batches blend in it) whatever the addresses of its materials.
  std::vector<const Batch*> created_;
  std::vector<const Batch*> ordered_;
  std::vector<MeshRenderer*> renderers_;  // kept, so gathering allocates nothing once warm
  std::vector<RoadDraw> roads_;
  size_t instances_ = 0;
};

MeshKey meshKeyFor(const MeshRenderer& renderer);

// The radius of a ball round the origin that holds the key's unit mesh.
float unitMeshRadius(const MeshKey& key);

}  // namespace bd
