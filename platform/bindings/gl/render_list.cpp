#include "platform/bindings/gl/render_list.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/bindings/gl/mesh_builder.h"
#include "platform/core/scene.h"

namespace bd {

CameraView cameraView(const Camera& camera, float aspect) {
  CameraView v;
  const Transform& t = camera.transform();
  v.position = t.position();
  v.rotation = t.rotation();
  const Mat4 cameraToWorld = glm::translate(Mat4(1.0f), v.position) * glm::mat4_cast(v.rotation);
  v.view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
  const float nearClip = std::max(camera.nearClip, 1e-3f);
  const float farClip = std::max(camera.farClip, nearClip * 2);
  v.projection = glm::perspective(glm::radians(camera.verticalFovFor(aspect)), std::max(aspect, 1e-3f), nearClip, farClip);
  v.viewProjection = v.projection * v.view;
  return v;
}

Frustum::Frustum(const Mat4& m) {
  // Each plane is the last row of the matrix plus or minus one of the others (clip space bounds
  // every axis by w), scaled to a unit normal so that distances are in world units.
  const Vec4 w(m[0][3], m[1][3], m[2][3], m[3][3]);
  for (int axis = 0; axis < 3; ++axis) {
    const Vec4 row(m[0][axis], m[1][axis], m[2][axis], m[3][axis]);
    planes_[static_cast<size_t>(axis * 2)] = w + row;
    planes_[static_cast<size_t>(axis * 2 + 1)] = w - row;
  }
  for (Vec4& p : planes_) p /= glm::length(Vec3(p));
}

bool Frustum::mayShow(const Vec3& centre, float radius) const {
  for (const Vec4& p : planes_)
    if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
  return true;
}

float planeCoversUpTo(const Mat4& viewProjection, const Mat4& model, const Vec3& eye) {
  // The face the plane's triangles wind towards (this holds for mirrored models too).
  const Vec3 front = glm::cross(Vec3(model[2]), Vec3(model[0]));
  if (glm::dot(front, eye - Vec3(model[3])) <= 0) return -1;
  // Its corners in clip space, cut to what lies between the near and far clips.
  std::array<Vec4, 8> a, b;
  size_t n = 0;
  for (const Vec2 c : {Vec2(-0.5f, -0.5f), Vec2(0.5f, -0.5f), Vec2(0.5f, 0.5f), Vec2(-0.5f, 0.5f)})
    a[n++] = viewProjection * model * Vec4(c.x, 0, c.y, 1);
  for (const float side : {1.0f, -1.0f}) {  // z + w >= 0, then w - z >= 0
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
      const Vec4 &p = a[i], &q = a[(i + 1) % n];
      const float dp = p.w + side * p.z, dq = q.w + side * q.z;
      if (dp >= 0) b[m++] = p;
      if ((dp >= 0) != (dq >= 0)) b[m++] = p + (q - p) * (dp / (dp - dq));
    }
    a = b;
    n = m;
  }
  if (n < 3) return -1;
  std::array<Vec2, 8> poly;
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    if (a[i].w <= 0) return -1;
    poly[i] = Vec2(a[i]) / a[i].w;
  }
  for (size_t i = 0; i < n; ++i) area += poly[i].x * poly[(i + 1) % n].y - poly[(i + 1) % n].x * poly[i].y;
  const float turn = area > 0 ? 1.0f : -1.0f;
  // The strip from the bottom edge up to y lies inside while each edge keeps it on its inner side:
  // f(x, y) = A x + B y + C >= 0 at x = -1 and 1 for every row of it.
  float top = 1;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 p = poly[i], d = poly[(i + 1) % n] - p;
    const float A = -d.y * turn, B = d.x * turn, C = (d.y * p.x - d.x * p.y) * turn;
    for (const float x : {-1.0f, 1.0f}) {
      if (A * x - B + C < 0) return -1;  // the bottom corner lies outside
      if (B < 0) top = std::min(top, (A * x + C) / -B);
    }
  }
  return top;
}

std::vector<MeshChunk> chunksOf(const std::vector<Vec3>& positions, size_t trianglesPerChunk) {
  std::vector<MeshChunk> chunks;
  const size_t step = std::max<size_t>(trianglesPerChunk, 1) * 3;
  for (size_t first = 0; first + 2 < positions.size(); first += step) {
    MeshChunk c;
    c.firstVertex = first;
    c.vertexCount = std::min(step, positions.size() / 3 * 3 - first);
    Vec3 lo(positions[first]), hi(positions[first]);
    for (size_t i = first; i < first + c.vertexCount; ++i) {
      lo = glm::min(lo, positions[i]);
      hi = glm::max(hi, positions[i]);
    }
    c.centre = (lo + hi) * 0.5f;
    for (size_t i = first; i < first + c.vertexCount; ++i) c.radius = std::max(c.radius, glm::length(positions[i] - c.centre));
    c.radius = c.radius * 1.01f + 1e-3f;  // rounding never drops a chunk that touches the view
    chunks.push_back(c);
  }
  return chunks;
}

void visibleRuns(const std::vector<MeshChunk>& chunks, const Frustum& frustum, std::vector<MeshChunk>& out) {
  out.clear();
  bool extending = false;  // the last chunk looked at showed: a showing one joins its run
  for (const MeshChunk& c : chunks) {
    const bool shows = frustum.mayShow(c.centre, c.radius);
    if (shows && extending)
      out.back().vertexCount += c.vertexCount;
    else if (shows)
      out.push_back({c.firstVertex, c.vertexCount, Vec3(0.0f), 0});
    extending = shows;
  }
}

float hiddenBand(const RoadDraw& road, const std::vector<RoadDraw>& roads) {
  const MeshRenderer& r = *road.renderer;
  float band = 0;
  for (const RoadDraw& over : roads) {
    const MeshRenderer& o = *over.renderer;
    const float height = o.offset.y - r.offset.y;
    if (o.path != r.path || height <= 0 || o.offset.x != r.offset.x || o.offset.z != r.offset.z || over.material->color.a < 1) continue;
    // Seen from the camera's height, a few centimetres under an edge can show.
    const float margin = std::max(0.25f, height * 20);
    band = std::max(band, std::min(o.size.x, r.size.x) - 2 * margin);
  }
  return band;
}

float unitMeshRadius(const MeshKey& key) {
  switch (key.shape) {
    case MeshShape::Box:
      return 0.8660254f;  // half the diagonal of the unit cube
    case MeshShape::Plane:
    case MeshShape::Cylinder:
      return 0.70710678f;
    case MeshShape::Capsule:
      return std::max(0.5f, static_cast<float>(key.variant) / 200.0f);  // half its height
    case MeshShape::Sphere:
    case MeshShape::Road:
      break;
  }
  return 0.5f;
}

MeshKey meshKeyFor(const MeshRenderer& renderer) {
  if (renderer.shape != MeshShape::Capsule) return {renderer.shape, 0};
  const float ratio = renderer.size.x > 1e-6f ? renderer.size.y / renderer.size.x : 1.0f;
  return {MeshShape::Capsule, static_cast<int>(std::lround(std::clamp(ratio, 1.0f, 20.0f) * 100))};
}

size_t RenderList::KeyHash::operator()(const Key& k) const {
  return std::hash<const void*>()(k.material) ^ (static_cast<size_t>(k.mesh.shape) * 131 + static_cast<size_t>(k.mesh.variant)) * 0x9E3779B97F4A7C15ull;
}

namespace {

// Stable and allocation-free (std::stable_sort takes a buffer); a frame has a few dozen batches.
template <class T, class Before>
void insertionSort(std::vector<T>& items, Before before) {
  for (size_t i = 1; i < items.size(); ++i)
    for (size_t j = i; j > 0 && before(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
}

}  // namespace

void RenderList::build(Scene& scene, const Material& fallback, const Frustum* frustum) {
  for (auto& [key, batch] : batches_) batch.instances.clear();
  roads_.clear();
  instances_ = 0;
  scene.findObjectsOfType<MeshRenderer>(renderers_);
  for (MeshRenderer* r : renderers_) {
    if (!r->visible) continue;
    const Material* material = r->material ? r->material.get() : &fallback;
    if (r->shape == MeshShape::Road) {
      if (r->path) roads_.push_back({r, material, r->color});
      continue;
    }
    const MeshKey mesh = meshKeyFor(*r);
    const Mat4 model = glm::scale(glm::translate(r->transform().localToWorld(), r->offset), primitiveScale(r->shape, r->size));
    if (frustum) {
      // The longest of the model's axes bounds how far it stretches the unit mesh; a little over
      // so that rounding never drops a mesh that touches the edge of the view.
      const float stretch = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
      if (!frustum->mayShow(Vec3(model[3]), unitMeshRadius(mesh) * stretch * 1.01f + 1e-3f)) continue;
    }
    const auto [slot, added] = batches_.try_emplace(Key{material, mesh});
    Batch& batch = slot->second;
    if (added) created_.push_back(&batch);
    batch.material = material;
    batch.mesh = mesh;
    batch.instances.push_back({model, r->color});
    ++instances_;
  }
  // A batch left empty keeps its place and capacity for the frames in which its meshes show
  // again; it is never read while empty (its material may be gone).
  ordered_.clear();
  for (const Batch* batch : created_)
    if (!batch->instances.empty()) ordered_.push_back(batch);
  insertionSort(ordered_, [](const Batch* a, const Batch* b) {
    const bool aClear = a->material->color.a < 1, bClear = b->material->color.a < 1;
    if (aClear != bClear) return !aClear;
    return a->material->shader < b->material->shader;  // fewer program switches
  });
  insertionSort(roads_, [](const RoadDraw& a, const RoadDraw& b) { return a.renderer->offset.y > b.renderer->offset.y; });
}

void RenderList::clear() {
  batches_.clear();
  created_.clear();
  ordered_.clear();
  roads_.clear();
  instances_ = 0;
}

}  // namespace bd
