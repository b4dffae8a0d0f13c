#pragma once
// The renderer module: draws the scene from the main camera into the current GL context (sky
// gradient, lit / unlit / gauge meshes batched by material and mesh, fog, world-space text), then
// the user interface on top. Needs a current GL 3.3 core or GLES 3.0 context while it lives.
#include <array>
#include <memory>
#include <unordered_map>

#include "platform/bindings/gl/gl_api.h"

#include "platform/bindings/gl/gl_program.h"
#include "platform/bindings/gl/gl_textures.h"
#include "platform/bindings/gl/overlay_geometry.h"
#include "platform/bindings/gl/render_list.h"
#include "platform/engine.h"
#include "platform/ui/src/ui_preparation.h"

namespace bd {

struct RenderStats {
  int drawCalls = 0;
  size_t meshInstances = 0;
  size_t textQuads = 0;
  size_t uiQuads = 0;
  bool uiFirstShows = false;  // the UI read, drew or uploaded a picture to show it: it was not readied ahead
};

class GlRenderer : public Module {
 public:
  // Throws RenderError when the shaders cannot be built. With a cache, linked shader programs are
  // kept there and loaded from it at the next start.
  explicit GlRenderer(const DiskCache* cache = nullptr);
  ~GlRenderer() override;

  // The size of the framebuffer to draw into, in pixels.
  void setViewport(int width, int height);
  void render(Engine& engine) override;
  void sceneClearing(Engine& engine) override;

  const RenderStats& stats() const { return stats_; }
  // The pixels of the framebuffer as drawn so far, top row first.
  ImageData readPixels() const;

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
  };
  struct RoadMesh {
    GpuMesh mesh;
    std::vector<MeshChunk> chunks;  // drawn only where they may show
    float pathLength = -1, width = 0, hole = 0;
    size_t samples = 0;
    Vec3 offset{0}, first{0};
    bool used = false;
  };
  struct Draw {
    const GpuMesh* mesh;
    const Material* material;
    MeshShape shape;
    size_t firstIndex, indexCount;  // three a triangle, in the order of the mesh's triangle list
    size_t firstInstance, instances;
  };
  struct MeshKeyHash {
    size_t operator()(const MeshKey& k) const { return static_cast<size_t>(k.shape) * 100003u + static_cast<size_t>(k.variant); }
  };

  void drawSky(const RenderSettings& settings, float coveredUpTo);
  void drawMeshes(const RenderSettings& settings, const CameraView& view, const Frustum& frustum);
  void addRoadDraws(const RoadDraw& road, const Frustum& frustum);
  // Draws quads uploaded to this frame's quad buffer from its vertex firstVertex on.
  void drawOverlay(const QuadGeometry& quads, size_t firstVertex, const Mat4& matrix);
  void gatherWorldText(Scene& scene, const CameraView& view);
  void prepareUi(Scene& scene);
  void setShading(const Material& material, MeshShape shape);
  const GpuMesh& meshFor(const MeshKey& key);
  const RoadMesh& roadFor(const MeshRenderer& road, float hole);
  void uploadMesh(GpuMesh& mesh, const std::vector<Vec3>& positions);
  void bindInstances(size_t firstInstance);
  void freeMesh(GpuMesh& mesh);
  void forgetRoads(bool all);
  void waitForFrameSlot();

  GlProgram meshProgram_;
  GlProgram gaugeProgram_;
  GlProgram skyProgram_;
  GlProgram quadProgram_;
  GLuint emptyVao_ = 0;
  // What a frame streams to the driver, one set per frame in flight, so that a frame never writes
  // into a buffer the one before may still be drawing from.
  struct FrameBuffers {
    GLuint instances = 0, quads = 0, quadVao = 0;
    size_t instanceCapacity = 0, quadCapacity = 0;
  };
  std::array<FrameBuffers, 2> frameBuffers_{};
  TextureCache textures_;
  std::unordered_map<MeshKey, GpuMesh, MeshKeyHash> meshes_;
  std::unordered_map<const MeshRenderer*, RoadMesh> roads_;
  RenderList list_;
  std::vector<MeshInstance> instanceData_;
  std::vector<Draw> draws_;
  std::vector<MeshChunk> roadRuns_;
  std::vector<TextMesh*> textMeshes_;
  QuadGeometry text_;
  QuadGeometry ui_;
  UiDrawList uiList_;
  UiPreparation uiPreparation_;
  Material fallbackMaterial_;
  RenderStats stats_;
  // One fence per frame handed to the driver, in two slots taken in turn: a frame first waits for
  // the one drawn two frames before, so the driver never queues more, whatever the swap interval.
  // The slot also picks the frame's buffers.
  std::array<GLsync, 2> frameFences_{};
  size_t frameSlot_ = 0;
  int width_ = 1, height_ = 1;
  bool fontMissingReported_ = false;
};

}  // namespace bd
