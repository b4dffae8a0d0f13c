#include "platform/bindings/gl/gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <exception>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/bindings/gl/mesh_builder.h"
#include "platform/ui/src/font.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/content/resources.h"

namespace bd {

namespace {

static_assert(sizeof(MeshInstance) == 20 * sizeof(float), "instances are uploaded as 16 + 4 floats");
static_assert(sizeof(QuadVertex) == 10 * sizeof(float), "quad vertices are uploaded as 3 + 2 + 4 + 1 floats");
constexpr GLsizei kInstanceStride = sizeof(MeshInstance);
constexpr Color kClearWithoutSky{0.08f, 0.08f, 0.1f, 1};
constexpr size_t kRoadChunkTriangles = 64;  // a few metres of road
// What a frame that shows nothing new spends on readying the screens to come: a fraction of a
// millisecond under software GL, so that the whole shell is ready a second or so after launch.
constexpr size_t kUiPreparationBytes = 256 * 1024;
#ifdef __EMSCRIPTEN__
// WebGL allows no blocking wait (its longest is 0 ns): the browser bounds the frames in flight itself.
constexpr GLuint64 kFenceWaitNanoseconds = 0;
constexpr int kFenceWaitTries = 1;
#else
constexpr GLuint64 kFenceWaitNanoseconds = 100'000'000;
constexpr int kFenceWaitTries = 20;
#endif

const void* byteOffset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

void setColor(GLint location, const Color& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }
void setRgb(GLint location, const Color& c) { glUniform3f(location, c.r, c.g, c.b); }

// A sky material on a mesh shows its top colour, unlit.
bool isLit(ShaderKind kind) { return kind == ShaderKind::Lit; }

// The lit and unlit program and the gauge's share the frame's camera, light and fog.
void setFrameUniforms(const GlProgram& program, const RenderSettings& settings, const CameraView& view) {
  glUseProgram(program.id());
  glUniformMatrix4fv(program.uniform("uView"), 1, GL_FALSE, glm::value_ptr(view.view));
  glUniformMatrix4fv(program.uniform("uProjection"), 1, GL_FALSE, glm::value_ptr(view.projection));
  const Vec3 light = glm::normalize(Vec3(view.view * Vec4(settings.lightDirection, 0)));
  glUniform3f(program.uniform("uLightDirection"), light.x, light.y, light.z);
  setRgb(program.uniform("uLightColor"), settings.lightColor);
  setRgb(program.uniform("uAmbient"), settings.ambient);
  setRgb(program.uniform("uFogColor"), settings.fogColor);
  // Without fog the fog's end lies past any depth, so every fragment keeps its own colour.
  glUniform1f(program.uniform("uFogEnd"), settings.fog ? settings.fogEnd : 1e30f);
  glUniform1f(program.uniform("uFogScale"), settings.fog ? 1.0f / std::max(settings.fogEnd - settings.fogStart, 0.0001f) : 1.0f);
}

// Grows a buffer to hold at least the given bytes, keeping nothing of what it held.
void reserve(GLuint buffer, size_t& capacity, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes <= capacity) return;
  capacity = std::max(bytes, capacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
}

void write(size_t offset, const void* data, size_t bytes) {
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
}

size_t bytesOf(const QuadGeometry& quads) { return quads.vertices().size() * sizeof(QuadVertex); }

}  // namespace

GlRenderer::GlRenderer(const DiskCache* cache)
    : meshProgram_("mesh", shaders::meshVertex, shaders::meshFragment, cache),
      gaugeProgram_("gauge", shaders::meshVertex, shaders::meshFragment, cache, "#define GAUGE\n"),
      skyProgram_("sky", shaders::skyVertex, shaders::skyFragment, cache),
      quadProgram_("quad", shaders::quadVertex, shaders::quadFragment, cache) {
  glGenVertexArrays(1, &emptyVao_);
  for (FrameBuffers& b : frameBuffers_) {
    glGenBuffers(1, &b.instances);
    glGenVertexArrays(1, &b.quadVao);
    glGenBuffers(1, &b.quads);
    glBindVertexArray(b.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, b.quads);
    constexpr GLsizei stride = sizeof(QuadVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(QuadVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(QuadVertex, coverage)));
  }
  glBindVertexArray(0);
  fallbackMaterial_.name = "default";
}

GlRenderer::~GlRenderer() {
  for (GLsync fence : frameFences_)
    if (fence) glDeleteSync(fence);
  for (auto& [key, mesh] : meshes_) freeMesh(mesh);
  forgetRoads(true);
  glDeleteVertexArrays(1, &emptyVao_);
  for (FrameBuffers& b : frameBuffers_) {
    glDeleteBuffers(1, &b.instances);
    glDeleteVertexArrays(1, &b.quadVao);
    glDeleteBuffers(1, &b.quads);
  }
}

void GlRenderer::setViewport(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

void GlRenderer::waitForFrameSlot() {
  GLsync& fence = frameFences_[frameSlot_];
  if (!fence) return;
  // A lost or stuck context gives up after two seconds rather than hanging the game.
  for (int tries = 0; tries < kFenceWaitTries; ++tries)
    if (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds) != GL_TIMEOUT_EXPIRED) break;
  glDeleteSync(fence);
  fence = nullptr;
}

void GlRenderer::render(Engine& engine) {
  waitForFrameSlot();
  stats_ = RenderStats{};
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  const RenderSettings& settings = engine.renderSettings();
  const Color clear = settings.fog ? settings.fogColor : kClearWithoutSky;
  glClearColor(clear.r, clear.g, clear.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Camera* camera = engine.mainCamera();
  const CameraView view = camera ? cameraView(*camera, static_cast<float>(width_) / static_cast<float>(height_)) : CameraView{};
  text_.clear();
  if (camera) gatherWorldText(engine.scene(), view);
  uiList_.clear();
  buildUiDrawList(engine.scene(), Vec2(width_, height_), uiList_);
  ui_.clear();
  appendUiQuads(uiList_, ui_);
  stats_.uiQuads = uiList_.quads.size();
  // Both overlays go up before anything is drawn: a write into a buffer the frame already draws
  // from would make the driver finish the frame so far first.
  FrameBuffers& buffers = frameBuffers_[frameSlot_];
  reserve(buffers.quads, buffers.quadCapacity, bytesOf(text_) + bytesOf(ui_));
  write(0, text_.vertices().data(), bytesOf(text_));
  write(bytesOf(text_), ui_.vertices().data(), bytesOf(ui_));

  if (!camera) drawSky(settings, -1);
  if (camera) {
    const Frustum frustum(view.viewProjection);
    list_.build(engine.scene(), fallbackMaterial_, &frustum);
    drawMeshes(settings, view, frustum);
    glEnable(GL_DEPTH_TEST);
    drawOverlay(text_, 0, view.viewProjection);
  }
  glDisable(GL_DEPTH_TEST);
  drawOverlay(ui_, text_.vertices().size(), glm::ortho(0.0f, static_cast<float>(width_), static_cast<float>(height_), 0.0f, -1.0f, 1.0f));

  glBindVertexArray(0);
  prepareUi(engine.scene());
  textures_.endFrame();
  forgetRoads(false);
  frameFences_[frameSlot_] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  frameSlot_ = 1 - frameSlot_;
}

void GlRenderer::gatherWorldText(Scene& scene, const CameraView& view) {
  try {
    const Font& font = Font::standard();
    scene.findObjectsOfType<TextMesh>(textMeshes_);
    for (TextMesh* t : textMeshes_) appendWorldText(*t, font, view, text_);
  } catch (const std::exception& e) {
    if (!fontMissingReported_) logLine(std::string("world text is not drawn: ") + e.what());
    fontMissingReported_ = true;
  }
  stats_.textQuads = text_.vertices().size() / 6;
}

// A frame that itself shows a picture for the first time (a sprite read, a texture uploaded) readies
// nothing more; the others read the sprites of what may show next, then upload their textures.
void GlRenderer::prepareUi(Scene& scene) {
  const std::vector<const ImageData*>& ready = uiPreparation_.ready(scene);
  stats_.uiFirstShows = uiList_.picturesMade > 0 || textures_.uploadedForDrawing();
  const bool idle = !stats_.uiFirstShows;
  const size_t read = idle ? uiPreparation_.prepare(kUiPreparationBytes) : 0;
  textures_.prepare(ready, idle && read < kUiPreparationBytes ? kUiPreparationBytes - read : 0);
}

// Textures stay: the next scene shows the same font and most of the same sprites, and an image
// made where a freed one lived has a version of its own, so it is never mistaken for it.
void GlRenderer::sceneClearing(Engine&) {
  list_.clear();
  forgetRoads(true);
}

// The sky lies at the far plane and is drawn after the opaque meshes, so it fills only what they
// left uncovered; it leaves out the rows below coveredUpTo (GL's -1..1 from the bottom), which a
// ground covers whole, so that they are not depth-tested for nothing.
void GlRenderer::drawSky(const RenderSettings& settings, float coveredUpTo) {
  if (!settings.skyMaterial) return;
  // Two rows short of where the cover ends, for the rounding of the ground's far edge.
  const int firstRow = std::max(0, static_cast<int>((coveredUpTo + 1) * 0.5f * static_cast<float>(height_)) - 2);
  if (firstRow >= height_) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, firstRow, width_, height_ - firstRow);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(skyProgram_.id());
  setColor(skyProgram_.uniform("uTop"), settings.skyMaterial->color);
  setColor(skyProgram_.uniform("uBottom"), settings.skyMaterial->colorBottom);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::drawMeshes(const RenderSettings& settings, const CameraView& view, const Frustum& frustum) {
  draws_.clear();
  instanceData_.clear();
  // The opaque roads come first, from the highest down: they cover much of the screen, so the
  // ground and the roads under them fail the depth test there instead of being shaded over.
  // See-through roads follow the see-through batches, from the lowest up.
  const std::vector<RoadDraw>& roads = list_.roads();
  for (const RoadDraw& r : roads)
    if (r.material->color.a >= 1) addRoadDraws(r, frustum);
  for (const bool clear : {false, true})
    for (const Batch* b : list_.batches()) {
      if ((b->material->color.a < 1) != clear) continue;
      const GpuMesh& mesh = meshFor(b->mesh);
      draws_.push_back({&mesh, b->material, b->mesh.shape, 0, static_cast<size_t>(mesh.indexCount), instanceData_.size(), b->instances.size()});
      instanceData_.insert(instanceData_.end(), b->instances.begin(), b->instances.end());
    }
  for (auto r = roads.rbegin(); r != roads.rend(); ++r)
    if (r->material->color.a < 1) addRoadDraws(*r, frustum);
  float skyCoveredUpTo = -1;
  for (const Batch* b : list_.batches())
    if (b->mesh.shape == MeshShape::Plane && b->material->color.a >= 1)
      for (const MeshInstance& plane : b->instances)
        skyCoveredUpTo = std::max(skyCoveredUpTo, planeCoversUpTo(view.viewProjection, plane.model, view.position));
  stats_.meshInstances = instanceData_.size();
  FrameBuffers& buffers = frameBuffers_[frameSlot_];
  reserve(buffers.instances, buffers.instanceCapacity, instanceData_.size() * sizeof(MeshInstance));
  write(0, instanceData_.data(), instanceData_.size() * sizeof(MeshInstance));

  setFrameUniforms(gaugeProgram_, settings, view);
  setFrameUniforms(meshProgram_, settings, view);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // outward faces turn clockwise once the view flips Z
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Roads lie a step nearer in depth than they are, so a surface drawn after them at the same
  // depth stays behind, as though the road had been drawn over it.
  glPolygonOffset(0, -1);
  bool skyDrawn = false;
  for (const Draw& d : draws_) {
    const bool clear = d.material->color.a < 1;
    d.shape == MeshShape::Road ? glEnable(GL_POLYGON_OFFSET_FILL) : glDisable(GL_POLYGON_OFFSET_FILL);
    if (clear && !skyDrawn) {
      drawSky(settings, skyCoveredUpTo);
      skyDrawn = true;
      glEnable(GL_CULL_FACE);
    }
    clear ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glDepthMask(clear ? GL_FALSE : GL_TRUE);
    setShading(*d.material, d.shape);
    glBindVertexArray(d.mesh->vao);
    bindInstances(d.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT, byteOffset(d.firstIndex * sizeof(uint32_t)),
                            static_cast<GLsizei>(d.instances));
    ++stats_.drawCalls;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  if (!skyDrawn) drawSky(settings, skyCoveredUpTo);
}

// A road runs the length of the level: only the stretches that may show are drawn.
void GlRenderer::addRoadDraws(const RoadDraw& r, const Frustum& frustum) {
  const RoadMesh& road = roadFor(*r.renderer, hiddenBand(r, list_.roads()));
  visibleRuns(road.chunks, frustum, roadRuns_);
  if (roadRuns_.empty()) return;
  for (const MeshChunk& run : roadRuns_)
    draws_.push_back({&road.mesh, r.material, MeshShape::Road, run.firstVertex, run.vertexCount, instanceData_.size(), 1});
  instanceData_.push_back({Mat4(1.0f), r.color});
}

void GlRenderer::setShading(const Material& material, MeshShape shape) {
  if (material.shader != ShaderKind::Gauge) {
    glUseProgram(meshProgram_.id());
    glUniform1i(meshProgram_.uniform("uLit"), isLit(material.shader) ? 1 : 0);
    setColor(meshProgram_.uniform("uColor"), material.color);
    return;
  }
  glUseProgram(gaugeProgram_.id());
  setColor(gaugeProgram_.uniform("uColor"), material.color);
  glUniform1f(gaugeProgram_.uniform("uFill"), material.getFloat("_Fill"));
  glUniform1i(gaugeProgram_.uniform("uFillAxis"), shape == MeshShape::Plane ? 1 : 0);
  glUniform1i(gaugeProgram_.uniform("uFillReversed"), material.getFloat("_Reversed") > 0.5f ? 1 : 0);
}

void GlRenderer::drawOverlay(const QuadGeometry& quads, size_t firstVertex, const Mat4& matrix) {
  if (quads.runs().empty()) return;
  glUseProgram(quadProgram_.id());
  glUniformMatrix4fv(quadProgram_.uniform("uMatrix"), 1, GL_FALSE, glm::value_ptr(matrix));
  glUniform1i(quadProgram_.uniform("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glBindVertexArray(frameBuffers_[frameSlot_].quadVao);
  for (const QuadRun& run : quads.runs()) {
    glBindTexture(GL_TEXTURE_2D, textures_.get(run.image));
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(firstVertex + run.firstVertex), static_cast<GLsizei>(run.vertexCount));
    ++stats_.drawCalls;
  }
  glDepthMask(GL_TRUE);
}

const GlRenderer::GpuMesh& GlRenderer::meshFor(const MeshKey& key) {
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;
  GpuMesh& mesh = meshes_[key];
  uploadMesh(mesh, buildPrimitiveMesh(key.shape, static_cast<float>(key.variant) / 100.0f));
  return mesh;
}

const GlRenderer::RoadMesh& GlRenderer::roadFor(const MeshRenderer& renderer, float hole) {
  RoadMesh& road = roads_[&renderer];
  road.used = true;
  const LevelPath& path = *renderer.path;
  const auto& samples = path.samples();
  const Vec3 first = samples.empty() ? Vec3(0) : samples.front();
  if (road.mesh.vao && road.pathLength == path.length() && road.samples == samples.size() && road.width == renderer.size.x &&
      road.hole == hole && road.offset == renderer.offset && road.first == first)
    return road;
  freeMesh(road.mesh);
  const std::vector<Vec3> positions = buildRoadMesh(samples, renderer.size.x, renderer.offset, hole);
  uploadMesh(road.mesh, positions);
  road.chunks = chunksOf(positions, kRoadChunkTriangles);
  road.pathLength = path.length();
  road.samples = samples.size();
  road.width = renderer.size.x;
  road.hole = hole;
  road.offset = renderer.offset;
  road.first = first;
  return road;
}

void GlRenderer::uploadMesh(GpuMesh& mesh, const std::vector<Vec3>& positions) {
  const IndexedMesh indexed = indexedWithFaceNormals(positions);
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glGenBuffers(1, &mesh.ebo);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexed.vertices.size() * sizeof(Vec3)), indexed.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexed.indices.size() * sizeof(uint32_t)), indexed.indices.data(),
               GL_STATIC_DRAW);
  constexpr GLsizei stride = 2 * sizeof(Vec3);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(0));
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(sizeof(Vec3)));
  for (GLuint a = 1; a <= 5; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  mesh.indexCount = static_cast<GLsizei>(indexed.indices.size());
}

void GlRenderer::bindInstances(size_t firstInstance) {
  // GLES 3.0 has no base instance: each draw points the instance attributes at its own range.
  glBindBuffer(GL_ARRAY_BUFFER, frameBuffers_[frameSlot_].instances);
  const size_t base = firstInstance * sizeof(MeshInstance);
  for (GLuint column = 0; column < 4; ++column)
    glVertexAttribPointer(1 + column, 4, GL_FLOAT, GL_FALSE, kInstanceStride, byteOffset(base + column * sizeof(Vec4)));
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, kInstanceStride, byteOffset(base + offsetof(MeshInstance, color)));
}

void GlRenderer::freeMesh(GpuMesh& mesh) {
  if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
  if (mesh.vbo) glDeleteBuffers(1, &mesh.vbo);
  if (mesh.ebo) glDeleteBuffers(1, &mesh.ebo);
  mesh = GpuMesh{};
}

void GlRenderer::forgetRoads(bool all) {
  for (auto it = roads_.begin(); it != roads_.end();) {
    if (all || !it->second.used) {
      freeMesh(it->second.mesh);
      it = roads_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

ImageData GlRenderer::readPixels() const {
  ImageData image;
  image.width = width_;
  image.height = height_;
  image.rgba.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  std::vector<uint8_t> rows(image.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  const size_t stride = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y)  // GL's first row is the bottom one
    std::copy_n(rows.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(height_ - 1 - y) * stride), stride,
                image.rgba.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * stride));
  return image;
}

}  // namespace bd
