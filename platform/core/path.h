#pragma once
// The level path: a smooth curve through control points, sampled by travelled distance on a
// precomputed arc-length table (O(log n), no allocation). Its rotation looks along the tangent and
// is defined so that rotation * Euler(0, 0, -270) stands upright on a level path.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/describe.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace bd {

enum class EndOfPathMode { Loop, Reverse, Stop };

// A path's arc-length table in the world, with what it was made from: the control points, whether
// the curve closes, the sample spacing and the path object's world matrix.
struct PathTable {
  std::vector<Vec3> points;
  bool closed = false;
  float sampleSpacing = 0;
  Mat4 world{1.0f};
  std::vector<Vec3> samples;     // world positions
  std::vector<float> distances;  // cumulative arc length at each sample
  std::vector<Quat> rotations;   // per segment between samples i and i + 1
  // First segment of each stretch of bucketLength along the path: a lookup starts there, not at
  // the far end of a binary search.
  std::vector<uint32_t> buckets;
  float bucketLength = 1;
  float length = 0;

  static std::shared_ptr<const PathTable> make(const std::vector<Vec3>& points, bool closed, float sampleSpacing, const Mat4& world);
  // Made from exactly these, bit for bit, so that it answers as one made from them now would.
  bool madeFrom(const std::vector<Vec3>& points, bool closed, float sampleSpacing, const Mat4& world) const;
};

class LevelPath : public Component {
  BD_COMPONENT(LevelPath)
 public:
  static void describe(Describer<LevelPath>& d);

  // Control points in the path object's local space; the curve passes through every one.
  std::vector<Vec3> points;
  bool closed = false;
  float sampleSpacing = 0.25f;  // world units between table samples

  // The table made with a template, at the pose its path object has when the template is placed at
  // its own: an instance placed so takes it instead of making its own.
  static std::shared_ptr<const void> prepareForTemplate(const LevelPath& configured, const Mat4& world);
  void takePrepared(std::shared_ptr<const void> table) { prepared_ = std::static_pointer_cast<const PathTable>(std::move(table)); }

  void onCreate() override;

  // Rebuilds the table from the points and the object's pose, then raises changed.
  void rebuild();
  float length() const { return table_->length; }
  Vec3 pointAtDistance(float distance, EndOfPathMode mode) const;
  Quat rotationAtDistance(float distance, EndOfPathMode mode) const;
  Vec3 directionAtDistance(float distance, EndOfPathMode mode) const;
  float closestDistanceToPoint(const Vec3& worldPoint) const;
  const std::vector<Vec3>& samples() const { return table_->samples; }

  Event<> changed;

 private:
  float mapDistance(float d, EndOfPathMode mode) const;
  size_t segmentAt(float d) const;
  std::shared_ptr<const PathTable> table_ = emptyTable();
  std::shared_ptr<const PathTable> prepared_;  // the template's, until onCreate sees whether it fits
  static const std::shared_ptr<const PathTable>& emptyTable();
};

}  // namespace bd
