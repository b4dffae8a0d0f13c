#include "platform/bindings/gl/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

namespace bd {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 14;  // around the round shapes (low-poly: flat shading shows the facets)
constexpr int kRings = 8;      // from pole to pole of a sphere (even: a capsule splits it in halves)

// Appends a triangle, turned so that its face points along outwardHint.
void triangle(std::vector<Vec3>& out, Vec3 a, Vec3 b, Vec3 c, const Vec3& outwardHint) {
  const Vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, n) < 1e-14f) return;  // degenerate (pole, zero-length road step)
  if (glm::dot(n, outwardHint) < 0) std::swap(b, c);
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
}

void quad(std::vector<Vec3>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outwardHint) {
  triangle(out, a, b, c, outwardHint);
  triangle(out, a, c, d, outwardHint);
}

void box(std::vector<Vec3>& out) {
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-0.5f, 0.5f}) {
      Vec3 n(0);
      n[axis] = side * 2;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Vec3 corner[4];
      const float us[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, vs[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
      for (int i = 0; i < 4; ++i) {
        corner[i][axis] = side;
        corner[i][u] = us[i];
        corner[i][v] = vs[i];
      }
      quad(out, corner[0], corner[1], corner[2], corner[3], n);
    }
}

Vec3 ring(float angle, float radius, float y) { return {radius * std::cos(angle), y, radius * std::sin(angle)}; }

// A round surface of revolution: profile points (radius, y) from top to bottom, closed at the
// axis where a radius is 0. centreY gives the point on the axis each band bulges away from.
template <class CentreY>
void revolve(std::vector<Vec3>& out, const std::vector<Vec2>& profile, CentreY centreY) {
  for (size_t k = 0; k + 1 < profile.size(); ++k)
    for (int s = 0; s < kSegments; ++s) {
      const float a0 = 2 * kPi * s / kSegments, a1 = 2 * kPi * (s + 1) / kSegments;
      const Vec3 p00 = ring(a0, profile[k].x, profile[k].y), p01 = ring(a1, profile[k].x, profile[k].y);
      const Vec3 p10 = ring(a0, profile[k + 1].x, profile[k + 1].y), p11 = ring(a1, profile[k + 1].x, profile[k + 1].y);
      const Vec3 mid = (p00 + p01 + p10 + p11) * 0.25f;
      quad(out, p00, p01, p11, p10, mid - Vec3(0, centreY(mid.y), 0));
    }
}

void disc(std::vector<Vec3>& out, float y, float radius, float facing) {
  for (int s = 0; s < kSegments; ++s) {
    const float a0 = 2 * kPi * s / kSegments, a1 = 2 * kPi * (s + 1) / kSegments;
    triangle(out, Vec3(0, y, 0), ring(a0, radius, y), ring(a1, radius, y), Vec3(0, facing, 0));
  }
}

// Half a sphere's profile from its pole to its equator (or back), raised by yShift.
void hemisphereProfile(std::vector<Vec2>& profile, float sign, float yShift) {
  for (int r = 0; r <= kRings / 2; ++r) {
    const float theta = kPi * r / kRings;  // 0 at the pole
    const float t = sign > 0 ? theta : kPi / 2 - theta;
    profile.push_back({0.5f * std::sin(t), sign * 0.5f * std::cos(t) + yShift});
  }
}

}  // namespace

std::vector<Vec3> buildPrimitiveMesh(MeshShape shape, float heightOverDiameter) {
  std::vector<Vec3> out;
  switch (shape) {
    case MeshShape::Box:
      box(out);
      break;
    case MeshShape::Plane:
      quad(out, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
      break;
    case MeshShape::Sphere: {
      std::vector<Vec2> profile;
      for (int r = 0; r <= kRings; ++r) profile.push_back({0.5f * std::sin(kPi * r / kRings), 0.5f * std::cos(kPi * r / kRings)});
      revolve(out, profile, [](float) { return 0.0f; });
      break;
    }
    case MeshShape::Cylinder:
      revolve(out, {{0.5f, 0.5f}, {0.5f, -0.5f}}, [](float) { return 0.0f; });
      disc(out, 0.5f, 0.5f, 1);
      disc(out, -0.5f, 0.5f, -1);
      break;
    case MeshShape::Capsule: {
      const float half = std::max(0.0f, heightOverDiameter - 1) * 0.5f;  // half the straight part
      std::vector<Vec2> profile;
      hemisphereProfile(profile, 1, half);                        // top pole to equator
      std::vector<Vec2> lower;
      hemisphereProfile(lower, -1, -half);                        // equator to bottom pole
      profile.insert(profile.end(), lower.begin(), lower.end());
      revolve(out, profile, [half](float y) { return std::clamp(y, -half, half); });
      break;
    }
    case MeshShape::Road:
      break;  // built along its path by buildRoadMesh
  }
  return out;
}

namespace {

// A straight stretch of road is one quad per kRoadRun samples at most, so that its chunks still
// cull; a sample is dropped where the way turns less than kRoadTurn from the stretch's heading
// (at kRoadRun samples that keeps the edges within a few millimetres of where they were).
constexpr size_t kRoadRun = 64;
constexpr float kRoadTurn = 1e-4f;

// Whether the step from a to b heads the same way as the unit heading (a step of no length does).
bool sameHeading(const Vec3& a, const Vec3& b, const Vec3& heading) {
  const Vec3 step = b - a;
  const float length = glm::length(step);
  return length < 1e-6f || glm::length(glm::cross(step / length, heading)) <= kRoadTurn;
}

}  // namespace

std::vector<Vec3> buildRoadMesh(const std::vector<Vec3>& samples, float width, const Vec3& offset, float hole) {
  std::vector<Vec3> out;
  if (samples.size() < 2) return out;
  // The edges of the strip (and of its hole) at sample i, mitred between its neighbours.
  const float inner = std::clamp(hole / std::max(width, 1e-6f), 0.0f, 1.0f);
  auto edges = [&](size_t i, Vec3 (&at)[4]) {
    const Vec3 ahead = samples[std::min(i + 1, samples.size() - 1)] - samples[i > 0 ? i - 1 : 0];
    Vec3 side = glm::cross(Vec3(0, 1, 0), Vec3(ahead.x, 0, ahead.z));
    const float len = glm::length(side);
    side = len > 1e-6f ? side / len * (width * 0.5f) : Vec3(width * 0.5f, 0, 0);
    const Vec3 centre = samples[i] + offset;
    at[0] = centre - side;
    at[1] = centre - side * inner;
    at[2] = centre + side * inner;
    at[3] = centre + side;
  };
  auto band = [&](const Vec3 (&from)[4], const Vec3 (&to)[4], bool whole) {
    if (inner <= 0 || whole) {
      quad(out, from[0], from[3], to[3], to[0], {0, 1, 0});
    } else if (inner < 1) {
      quad(out, from[0], from[1], to[1], to[0], {0, 1, 0});
      quad(out, from[2], from[3], to[3], to[2], {0, 1, 0});
    }
  };
  // A road with a hole keeps its first and last steps whole: their edges show across the way.
  const size_t last = samples.size() - 1;
  const size_t runsTo = inner > 0 ? last - 1 : last;
  Vec3 from[4], to[4];
  edges(0, from);
  for (size_t start = 0; start < last;) {
    const bool whole = inner > 0 && (start == 0 || start + 1 == last);
    // The stretch runs on while the way keeps its heading.
    const Vec3 first = samples[start + 1] - samples[start];
    const float firstLength = glm::length(first);
    size_t end = start + 1;
    if (!whole && firstLength >= 1e-6f) {
      const Vec3 heading = first / firstLength;
      while (end < runsTo && end - start < kRoadRun && sameHeading(samples[end], samples[end + 1], heading)) ++end;
    }
    edges(end, to);
    band(from, to, whole);
    std::copy(std::begin(to), std::end(to), std::begin(from));
    start = end;
  }
  return out;
}

namespace {

struct Vec3Hash {
  size_t operator()(const Vec3& v) const {
    const std::hash<float> h;
    return h(v.x) * 73856093u ^ h(v.y) * 19349663u ^ h(v.z) * 83492791u;
  }
};
struct PlaceAndNormalHash {
  size_t operator()(const std::pair<Vec3, Vec3>& k) const { return Vec3Hash()(k.first) * 31u ^ Vec3Hash()(k.second); }
};

}  // namespace

IndexedMesh indexedWithFaceNormals(const std::vector<Vec3>& positions) {
  IndexedMesh mesh;
  std::unordered_map<Vec3, uint32_t, Vec3Hash> atPlace;                            // any vertex there
  std::unordered_map<std::pair<Vec3, Vec3>, uint32_t, PlaceAndNormalHash> withNormal;  // one with this normal
  auto add = [&](const Vec3& place, const Vec3& normal) {
    const auto index = static_cast<uint32_t>(mesh.vertices.size() / 2);
    mesh.vertices.push_back(place);
    mesh.vertices.push_back(normal);
    atPlace.emplace(place, index);
    withNormal.emplace(std::pair{place, normal}, index);
    return index;
  };
  mesh.indices.reserve(positions.size() / 3 * 3);
  for (size_t i = 0; i + 2 < positions.size(); i += 3) {
    const Vec3 normal = glm::normalize(glm::cross(positions[i + 1] - positions[i], positions[i + 2] - positions[i]));
    for (size_t k = i; k < i + 2; ++k) {
      const auto it = atPlace.find(positions[k]);
      mesh.indices.push_back(it != atPlace.end() ? it->second : add(positions[k], normal));
    }
    const auto it = withNormal.find(std::pair{positions[i + 2], normal});
    mesh.indices.push_back(it != withNormal.end() ? it->second : add(positions[i + 2], normal));
  }
  return mesh;
}

Vec3 primitiveScale(MeshShape shape, const Vec3& size) {
  switch (shape) {
    case MeshShape::Sphere:
    case MeshShape::Capsule:
      return Vec3(size.x);  // the capsule's height is built into its mesh
    case MeshShape::Cylinder:
      return {size.x, size.y, size.x};
    case MeshShape::Plane:
      return {size.x, 1, size.z};
    case MeshShape::Road:
      return Vec3(1);
    case MeshShape::Box:
      break;
  }
  return size;
}

}  // namespace bd
