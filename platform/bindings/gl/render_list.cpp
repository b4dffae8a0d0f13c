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
  return v;
}

MeshKey meshKeyFor(const MeshRenderer& renderer) {
  if (renderer.shape != MeshShape::Capsule) return {renderer.shape, 0};
  const float ratio = renderer.size.x > 1e-6f ? renderer.size.y / renderer.size.x : 1.0f;
  return {MeshShape::Capsule, static_cast<int>(std::lround(std::clamp(ratio, 1.0f, 20.0f) * 100))};
}

size_t RenderList::KeyHash::operator()(const Key& k) const {
  return std::hash<const void*>()(k.material) ^ (static_cast<size_t>(k.mesh.shape) * 131 + static_cast<size_t>(k.mesh.variant)) * 0x9E3779B97F4A7C15ull;
}

void RenderList::build(Scene& scene, const Material& fallback) {
  for (auto& [key, batch] : batches_) batch.instances.clear();
  roads_.clear();
  instances_ = 0;
  for (MeshRenderer* r : scene.findObjectsOfType<MeshRenderer>()) {
    if (!r->visible) continue;
    const Material* material = r->material ? r->material.get() : &fallback;
    if (r->shape == MeshShape::Road) {
      if (r->path) roads_.push_back({r, material, r->color});
      continue;
    }
    const MeshKey mesh = meshKeyFor(*r);
    Batch& batch = batches_[Key{material, mesh}];
    batch.material = material;
    batch.mesh = mesh;
    const Mat4 model = glm::scale(glm::translate(r->transform().localToWorld(), r->offset), primitiveScale(r->shape, r->size));
    batch.instances.push_back({model, r->color});
    ++instances_;
  }
  // Batches no renderer used this frame go, so a material that was freed is never kept as a key.
  for (auto it = batches_.begin(); it != batches_.end();) it = it->second.instances.empty() ? batches_.erase(it) : std::next(it);
  ordered_.clear();
  for (auto& [key, batch] : batches_) ordered_.push_back(&batch);
  std::stable_sort(ordered_.begin(), ordered_.end(), [](const Batch* a, const Batch* b) {
    const bool aClear = a->material->color.a < 1, bClear = b->material->color.a < 1;
    if (aClear != bClear) return !aClear;
    return a->material->shader < b->material->shader;  // fewer program switches
  });
}

}  // namespace bd
