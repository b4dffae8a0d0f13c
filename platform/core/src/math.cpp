#include "platform/core/math.h"

#include <cmath>

namespace bd {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
}

Quat quatAngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(degrees * kDeg, glm::normalize(axis));
}

// Poses turn most bones about one or two axes, and a turn by no angle is exactly the identity, so
// leaving it out of the product changes no bit of the result while the animators sample every frame.
Quat quatFromEuler(const Vec3& e) {
  Quat q(1, 0, 0, 0);
  if (e.y != 0) q = glm::angleAxis(e.y * kDeg, Vec3(0, 1, 0));
  if (e.x != 0) q = q * glm::angleAxis(e.x * kDeg, Vec3(1, 0, 0));
  if (e.z != 0) q = q * glm::angleAxis(e.z * kDeg, Vec3(0, 0, 1));
  return glm::normalize(q);
}

float wrapDegrees(float d) {
  float w = std::fmod(d, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 360.0f) w -= 360.0f;
  // Values a hair below 360 read as 0 so that round trips of whole angles stay whole.
  if (w > 359.9995f) w = 0.0f;
  return w;
}

Vec3 eulerFromQuat(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  // Rotation matrix of q = Ry * Rx * Rz (glm is column-major: m[col][row]).
  const glm::mat3 m = glm::mat3_cast(q);
  // The pitch comes from its sine and cosine together, which stays precise near +-90 degrees where
  // an arcsine alone loses digits.
  const float sx = -m[2][1];
  const float cx = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
  const float x = std::atan2(sx, cx);
  float y, z;
  // Below this cosine the yaw and roll terms are mostly rounding; folding costs less there.
  if (cx > 2e-4f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Straight up or down: yaw and roll turn about the same axis, so the roll is folded into the yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return Vec3(wrapDegrees(x / kDeg), wrapDegrees(y / kDeg), wrapDegrees(z / kDeg));
}

Quat quatLookRotation(const Vec3& forward, const Vec3& upHint) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return identityQuat();
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(upHint, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;  // local +X maps to right
  m[1] = u;  // local +Y maps to up
  m[2] = f;  // local +Z maps to forward
  return glm::normalize(glm::quat_cast(m));
}

Quat quatNlerp(const Quat& a, const Quat& bIn, float t) {
  Quat b = bIn;
  if (glm::dot(a, b) < 0) b = -b;
  Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  return glm::normalize(r);
}

Quat quatSlerp(const Quat& a, const Quat& bIn, float t) {
  Quat b = bIn;
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

float angleBetween(const Quat& a, const Quat& b) {
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.0f * std::acos(glm::clamp(d, 0.0f, 1.0f)) / kDeg;
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

}  // namespace bd
