/*
 * Stores material floats by name and reports each setFloat call to one replaceable observer, and
 * describes the camera's fields.
 */
#include "platform/rendering.h"

namespace bd {

namespace {
// A function-local static is built on first use, so it is ready even when called during static
// initialisation.
std::function<void(const Material&, const std::string&, float)>& observer() {
  static std::function<void(const Material&, const std::string&, float)> o;
  return o;
}
}  // namespace

void setMaterialObserver(std::function<void(const Material&, const std::string&, float)> o) { observer() = std::move(o); }

float Material::getFloat(const std::string& property) const {
  auto it = floats.find(property);
  return it == floats.end() ? 0.0f : it->second;
}

void Material::setFloat(const std::string& property, float value) {
  floats[property] = value;
  // Runs after the write, so the observer reads the new value from the material. An empty
  // std::function would throw if called, hence the test.
  if (observer()) observer()(*this, property, value);
}

BD_REGISTER(Camera)
void Camera::describe(Describer<Camera>& d) {
  d.field("fieldOfView", &Camera::fieldOfView).field("nearClip", &Camera::nearClip).field("farClip", &Camera::farClip);
}

}  // namespace bd
