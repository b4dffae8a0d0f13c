#pragma once
// The level path: a smooth curve through control points, sampled by travelled distance on a
// precomputed arc-length table (O(log n), no allocation). Its rotation looks along the tangent and
// is defined so that rotation * Euler(0, 0, -270) stands upright on a level path.
#include <cstdint>
#include <vector>

#include "platform/core/describe.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace bd {

enum class EndOfPathMode { Loop, Reverse, Stop };

class LevelPath : public Component {
  BD_COMPONENT(LevelPath)
 public:
  static void describe(Describer<LevelPath>& d);

  // Control points in the path object's local space; the curve passes through every one.
  std::vector<Vec3> points;
  bool closed = false;
  float sampleSpacing = 0.25f;  // world units between table samples

  void onCreate() override { rebuild(); }

  // Rebuilds the table from the points and the object's pose, then raises changed.
  void rebuild();
  float length() const { return length_; }
  Vec3 pointAtDistance(float distance, EndOfPathMode mode) const;
  Quat rotationAtDistance(float distance, EndOfPathMode mode) const;
  Vec3 directionAtDistance(float distance, EndOfPathMode mode) const;
  float closestDistanceToPoint(const Vec3& worldPoint) const;
  const std::vector<Vec3>& samples() const { return samples_; }

  Event<> changed;

 private:
  float mapDistance(float d, EndOfPathMode mode) const;
  size_t segmentAt(float d) const;
  void buildLookup();
  std::vector<Vec3> samples_;    // world positions
  std::vector<float> distances_;  // cumulative arc length at each sample
  std::vector<Quat> rotations_;   // per segment between samples i and i + 1
  // First segment of each stretch of bucketLength_ along the path: a lookup starts there, not at
  // the far end of a binary search.
  std::vector<uint32_t> buckets_;
  float bucketLength_ = 1;
  float length_ = 0;
};

}  // namespace bd
