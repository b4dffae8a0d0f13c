/*
 * Looks up and stores material floats by name, describes the camera, mesh and text components to
 * the registry, and widens a camera's view on narrow screens. A float that was never set reads as
 * 0, and reading it adds no entry.
 */
#include "platform/render/rendering.h"

#include <algorithm>
#include <cmath>

namespace bd {

float Material::getFloat(const std::string& property) const {
  auto it = floats.find(property);
  return it == floats.end() ? 0.0f : it->second;
}

void Material::setFloat(const std::string& property, float value) { floats[property] = value; }

BD_REGISTER(Camera)
void Camera::describe(Describer<Camera>& d) {
  d.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("fitAspect", &Camera::fitAspect);
}

// Keeps the horizontal extent seen at fitAspect when the screen is narrower than that; at wider
// aspects, or with a zero or negative value for either aspect, the clamped field of view is
// returned as it is.
float Camera::verticalFovFor(float aspect) const {
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  if (fitAspect <= 0.0f || aspect <= 0.0f || aspect >= fitAspect) return fov;
  // Half the width is the half-height tangent times the aspect, so dividing by the smaller aspect
  // holds the width. With fov 60, fitAspect 1 and aspect 0.5, the tangent goes from 0.577 to
  // 1.155, giving about 98 degrees.
  const float halfTan = std::tan(glm::radians(fov) * 0.5f) * fitAspect / aspect;
  return std::min(glm::degrees(2.0f * std::atan(halfTan)), 179.0f);
}

}  // namespace bd

#include "platform/core/path.h"

namespace bd {

BD_REGISTER(MeshRenderer)
void MeshRenderer::describe(Describer<MeshRenderer>& d) {
  d.field("shape", &MeshRenderer::shape, {"Box", "Sphere", "Capsule", "Cylinder", "Plane", "Road"})
      .field("size", &MeshRenderer::size)
      .field("offset", &MeshRenderer::offset)
      .field("material", &MeshRenderer::material)
      .field("color", &MeshRenderer::color)
      .field("path", &MeshRenderer::path)
      .field("visible", &MeshRenderer::visible);
}

BD_REGISTER(TextMesh)
void TextMesh::describe(Describer<TextMesh>& d) {
  d.field("text", &TextMesh::text).field("color", &TextMesh::color).field("size", &TextMesh::size).field("billboard", &TextMesh::billboard);
  d.field("keepOnScreen", &TextMesh::keepOnScreen).field("prefix", &TextMesh::prefix);
}

}  // namespace bd
