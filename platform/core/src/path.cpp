#include "platform/core/path.h"

#include <algorithm>
#include <cmath>

namespace bd {

BD_REGISTER(LevelPath)

void LevelPath::describe(Describer<LevelPath>& d) {
  d.field("points", &LevelPath::points).field("closed", &LevelPath::closed).field("sampleSpacing", &LevelPath::sampleSpacing);
}

namespace {
// Centripetal Catmull-Rom between p1 and p2.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  auto knot = [](float ti, const Vec3& a, const Vec3& b) {
    return ti + std::max(1e-4f, std::sqrt(glm::length(b - a)));
  };
  const float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  const float u = t1 + (t2 - t1) * t;
  const Vec3 a1 = (t1 - u) / (t1 - t0) * p0 + (u - t0) / (t1 - t0) * p1;
  const Vec3 a2 = (t2 - u) / (t2 - t1) * p1 + (u - t1) / (t2 - t1) * p2;
  const Vec3 a3 = (t3 - u) / (t3 - t2) * p2 + (u - t2) / (t3 - t2) * p3;
  const Vec3 b1 = (t2 - u) / (t2 - t0) * a1 + (u - t0) / (t2 - t0) * a2;
  const Vec3 b2 = (t3 - u) / (t3 - t1) * a2 + (u - t1) / (t3 - t1) * a3;
  return (t2 - u) / (t2 - t1) * b1 + (u - t1) / (t2 - t1) * b2;
}
}  // namespace

void LevelPath::rebuild() {
  samples_.clear();
  distances_.clear();
  rotations_.clear();
  buckets_.clear();
  length_ = 0;
  std::vector<Vec3> world;
  world.reserve(points.size());
  for (const Vec3& p : points) world.push_back(gameObject().transform().transformPoint(p));
  const size_t n = world.size();
  if (n == 1) {
    samples_ = {world[0], world[0]};
    distances_ = {0, 0};
  } else if (n >= 2) {
    auto at = [&](long i) -> Vec3 {
      const long count = static_cast<long>(n);
      if (closed) return world[static_cast<size_t>(((i % count) + count) % count)];
      if (i < 0) return world[0] * 2.0f - world[1];  // mirrored end points keep the ends straight
      if (i >= count) return world[n - 1] * 2.0f - world[n - 2];
      return world[static_cast<size_t>(i)];
    };
    const long segments = static_cast<long>(closed ? n : n - 1);
    samples_.push_back(world[0]);
    for (long s = 0; s < segments; ++s) {
      const Vec3 p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
      const int steps = std::max(2, static_cast<int>(std::ceil(glm::length(p2 - p1) / std::max(0.01f, sampleSpacing))));
      for (int k = 1; k <= steps; ++k) samples_.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(steps)));
    }
    distances_.resize(samples_.size());
    distances_[0] = 0;
    for (size_t i = 1; i < samples_.size(); ++i) distances_[i] = distances_[i - 1] + glm::length(samples_[i] - samples_[i - 1]);
    length_ = distances_.back();
  }
  buildLookup();
  changed.raise();
}

float LevelPath::mapDistance(float d, EndOfPathMode mode) const {
  if (length_ <= 0) return 0;
  switch (mode) {
    case EndOfPathMode::Loop: {
      float m = std::fmod(d, length_);
      return m < 0 ? m + length_ : m;
    }
    case EndOfPathMode::Reverse: {
      float m = std::fmod(std::fabs(d), 2.0f * length_);
      return m <= length_ ? m : 2.0f * length_ - m;
    }
    case EndOfPathMode::Stop: return std::clamp(d, 0.0f, length_);
  }
  return 0;
}

void LevelPath::buildLookup() {
  if (samples_.size() < 2) return;
  // Looking along the segment, rolled so that the runner's extra turn of -270 degrees about its
  // own z axis brings it upright: the path frame's -x axis is world up.
  const Quat roll = quatFromEuler(Vec3(0, 0, -90));
  rotations_.reserve(samples_.size() - 1);
  for (size_t i = 0; i + 1 < samples_.size(); ++i) {
    const Vec3 seg = samples_[i + 1] - samples_[i];
    const Vec3 dir = glm::length(seg) > 0 ? seg : Vec3(0, 0, 1);
    rotations_.push_back(glm::normalize(quatLookRotation(dir, Vec3(0, 1, 0)) * roll));
  }
  const size_t count = samples_.size();
  bucketLength_ = length_ > 0 ? length_ / static_cast<float>(count) : 1.0f;
  buckets_.resize(count + 1);
  size_t i = 0;
  for (size_t b = 0; b < buckets_.size(); ++b) {
    const float start = bucketLength_ * static_cast<float>(b);
    while (i + 2 < count && distances_[i + 1] <= start) ++i;
    buckets_[b] = static_cast<uint32_t>(i);
  }
}

size_t LevelPath::segmentAt(float d) const {
  // Index i such that distances_[i] <= d < distances_[i + 1] (the last segment for the very end).
  const float k = d / bucketLength_;
  const size_t last = buckets_.size() - 1;
  const size_t b = !(k > 0) ? 0 : (k >= static_cast<float>(last) ? last : static_cast<size_t>(k));  // NaN reads as 0
  size_t i = buckets_[b];
  while (i > 0 && distances_[i] > d) --i;  // the bucket's start may round past d
  while (i + 2 < samples_.size() && distances_[i + 1] <= d) ++i;
  return i;
}

Vec3 LevelPath::pointAtDistance(float distance, EndOfPathMode mode) const {
  if (samples_.empty()) return gameObject().transform().position();
  const float d = mapDistance(distance, mode);
  const size_t i = segmentAt(d);
  const float span = distances_[i + 1] - distances_[i];
  const float t = span > 0 ? (d - distances_[i]) / span : 0.0f;
  return lerp(samples_[i], samples_[i + 1], t);
}

Vec3 LevelPath::directionAtDistance(float distance, EndOfPathMode mode) const {
  if (samples_.size() < 2) return Vec3(0, 0, 1);
  const size_t i = segmentAt(mapDistance(distance, mode));
  const Vec3 seg = samples_[i + 1] - samples_[i];
  const float len = glm::length(seg);
  return len > 0 ? seg / len : Vec3(0, 0, 1);
}

Quat LevelPath::rotationAtDistance(float distance, EndOfPathMode mode) const {
  if (rotations_.empty()) return quatFromEuler(Vec3(0, 0, -90));
  return rotations_[segmentAt(mapDistance(distance, mode))];
}

float LevelPath::closestDistanceToPoint(const Vec3& p) const {
  if (samples_.size() < 2) return 0;
  float best = 0, bestDist2 = INFINITY;
  for (size_t i = 0; i + 1 < samples_.size(); ++i) {
    const Vec3 a = samples_[i], ab = samples_[i + 1] - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec3 q = a + ab * t;
    const float d2 = glm::dot(p - q, p - q);
    if (d2 < bestDist2) {
      bestDist2 = d2;
      best = distances_[i] + (distances_[i + 1] - distances_[i]) * t;
    }
  }
  return best;
}

}  // namespace bd
