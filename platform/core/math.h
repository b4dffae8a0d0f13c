#pragma once
// Vectors, rotations and the game's angle conventions: Y up, +Z forward, degrees at every API.
// Euler (x, y, z) composes as q = qy * qx * qz; reading Euler angles back gives each in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bd {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

Quat quatFromEuler(const Vec3& degrees);
Vec3 eulerFromQuat(const Quat& q);  // each angle in [0, 360)
Quat quatAngleAxis(float degrees, const Vec3& axis);
Quat quatLookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Normalised linear interpolation, taking the short way round.
Quat quatNlerp(const Quat& a, const Quat& b, float t);
Quat quatSlerp(const Quat& a, const Quat& b, float t);
float angleBetween(const Quat& a, const Quat& b);  // degrees
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
float wrapDegrees(float degrees);  // into [0, 360)
inline Quat identityQuat() { return Quat(1, 0, 0, 0); }

}  // namespace bd
