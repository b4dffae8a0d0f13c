/*
 * Turns control points into a smooth curve of short straight segments and answers queries by
 * distance along it. PathTable::make works out the world-space samples, their running distances, a
 * rotation for each segment and a bucket index for fast search. LevelPath shares that table as
 * const: onCreate takes a prepared one if its inputs match, and otherwise rebuild makes one.
 * Queries map the distance into the path's range, find the segment and read the table, so changed
 * points or a moved transform show only after a rebuild.
 */
#include "platform/core/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bd {

BD_REGISTER(LevelPath)

void LevelPath::describe(Describer<LevelPath>& d) {
  d.field("points", &LevelPath::points).field("closed", &LevelPath::closed).field("sampleSpacing", &LevelPath::sampleSpacing);
  d.preparedPerTemplate(&LevelPath::prepareForTemplate, &LevelPath::takePrepared);
}

namespace {
// Centripetal Catmull-Rom between p1 and p2.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  auto knot = [](float ti, const Vec3& a, const Vec3& b) {
    // Knots lie the square root of the distance apart: points spaced 4 apart give knots 0, 2, 4
    // and 6. The minimum step keeps coinciding points from causing a division by zero below.
    return ti + std::max(1e-4f, std::sqrt(glm::length(b - a)));
  };
  const float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  // Only the span from p1 to p2 is evaluated: t = 0 gives p1 and t = 1 gives p2, so neighbouring
  // segments meet. With the knots above, t = 0.5 gives u = 3.
  const float u = t1 + (t2 - t1) * t;
  const Vec3 a1 = (t1 - u) / (t1 - t0) * p0 + (u - t0) / (t1 - t0) * p1;
  const Vec3 a2 = (t2 - u) / (t2 - t1) * p1 + (u - t1) / (t2 - t1) * p2;
  const Vec3 a3 = (t3 - u) / (t3 - t2) * p2 + (u - t2) / (t3 - t2) * p3;
  const Vec3 b1 = (t2 - u) / (t2 - t0) * a1 + (u - t0) / (t2 - t0) * a2;
  const Vec3 b2 = (t3 - u) / (t3 - t1) * a2 + (u - t1) / (t3 - t1) * a3;
  return (t2 - u) / (t2 - t1) * b1 + (u - t1) / (t2 - t1) * b2;
}

void buildLookup(PathTable& t) {
  if (t.samples.size() < 2) return;
  // Looking along the segment, rolled so that the runner's extra turn of -270 degrees about its
  // own z axis brings it upright: the path frame's -x axis is world up.
  const Quat roll = quatFromEuler(Vec3(0, 0, -90));
  t.rotations.reserve(t.samples.size() - 1);
  for (size_t i = 0; i + 1 < t.samples.size(); ++i) {
    const Vec3 seg = t.samples[i + 1] - t.samples[i];
    // Repeated samples leave a segment without direction, so +Z stands in.
    const Vec3 dir = glm::length(seg) > 0 ? seg : Vec3(0, 0, 1);
    t.rotations.push_back(glm::normalize(quatLookRotation(dir, Vec3(0, 1, 0)) * roll));
  }
  const size_t count = t.samples.size();
  // Buckets split the length evenly: 5 samples over a length of 8 give buckets 1.6 long, the sixth
  // starting at the very end. A path of no length gets 1, as segmentAt divides by this.
  t.bucketLength = t.length > 0 ? t.length / static_cast<float>(count) : 1.0f;
  t.buckets.resize(count + 1);
  size_t i = 0;
  for (size_t b = 0; b < t.buckets.size(); ++b) {
    const float start = t.bucketLength * static_cast<float>(b);
    while (i + 2 < count && t.distances[i + 1] <= start) ++i;
    t.buckets[b] = static_cast<uint32_t>(i);
  }
}
}  // namespace

std::shared_ptr<const PathTable> PathTable::make(const std::vector<Vec3>& points, bool closed, float sampleSpacing, const Mat4& world) {
  auto table = std::make_shared<PathTable>();
  PathTable& t = *table;
  t.points = points;
  t.closed = closed;
  t.sampleSpacing = sampleSpacing;
  t.world = world;
  std::vector<Vec3> at;
  at.reserve(points.size());
  for (const Vec3& p : points) at.push_back(Vec3(world * Vec4(p, 1.0f)));
  const size_t n = at.size();
  if (n == 1) {
    // A lone point is doubled, so that the queries still find one segment to read.
    t.samples = {at[0], at[0]};
    t.distances = {0, 0};
  } else if (n >= 2) {
    auto point = [&](long i) -> Vec3 {
      const long count = static_cast<long>(n);
      // The remainder of a negative index is negative, hence the added count: with 4 points, -1
      // becomes 3.
      if (closed) return at[static_cast<size_t>(((i % count) + count) % count)];
      if (i < 0) return at[0] * 2.0f - at[1];  // mirrored end points keep the ends straight
      if (i >= count) return at[n - 1] * 2.0f - at[n - 2];
      return at[static_cast<size_t>(i)];
    };
    // A closed path has one more segment, from the last point back to the first.
    const long segments = static_cast<long>(closed ? n : n - 1);
    auto stepsOf = [&](long s) {
      // Steps follow the straight distance between the points: 10 units at a spacing of 3 take 4
      // steps. The lower limit on the spacing also covers zero and negative settings.
      return std::max(2, static_cast<int>(std::ceil(glm::length(point(s + 1) - point(s)) / std::max(0.01f, sampleSpacing))));
    };
    size_t count = 1;
    for (long s = 0; s < segments; ++s) count += static_cast<size_t>(stepsOf(s));
    t.samples.reserve(count);
    t.samples.push_back(at[0]);
    for (long s = 0; s < segments; ++s) {
      const Vec3 p0 = point(s - 1), p1 = point(s), p2 = point(s + 1), p3 = point(s + 2);
      const int steps = stepsOf(s);
      // k starts at 1 because the segment's first point is already stored as the end of the one
      // before.
      for (int k = 1; k <= steps; ++k) t.samples.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(steps)));
    }
    t.distances.resize(t.samples.size());
    t.distances[0] = 0;
    for (size_t i = 1; i < t.samples.size(); ++i) t.distances[i] = t.distances[i - 1] + glm::length(t.samples[i] - t.samples[i - 1]);
    t.length = t.distances.back();
  }
  buildLookup(t);
  return table;
}

bool PathTable::madeFrom(const std::vector<Vec3>& p, bool c, float spacing, const Mat4& w) const {
  // Floats are compared bit by bit, so 0 and -0 count as different, which merely costs a rebuild.
  // Empty lists skip the comparison, as their data pointers may be null.
  return c == closed && p.size() == points.size() && std::memcmp(&spacing, &sampleSpacing, sizeof spacing) == 0 &&
         std::memcmp(&w, &world, sizeof w) == 0 && (p.empty() || std::memcmp(p.data(), points.data(), p.size() * sizeof(Vec3)) == 0);
}

const std::shared_ptr<const PathTable>& LevelPath::emptyTable() {
  static const std::shared_ptr<const PathTable> empty = std::make_shared<const PathTable>();
  return empty;
}

std::shared_ptr<const void> LevelPath::prepareForTemplate(const LevelPath& configured, const Mat4& world) {
  return PathTable::make(configured.points, configured.closed, configured.sampleSpacing, world);
}

void LevelPath::onCreate() {
  // Moved out first, so the component lets go of the prepared table even when it does not match.
  std::shared_ptr<const PathTable> prepared = std::move(prepared_);
  if (!prepared || !prepared->madeFrom(points, closed, sampleSpacing, transform().localToWorld())) {
    rebuild();
    return;
  }
  table_ = std::move(prepared);
  changed.raise();
}

void LevelPath::rebuild() {
  table_ = PathTable::make(points, closed, sampleSpacing, transform().localToWorld());
  // Raised after the new table is in place, so that listeners querying the path do not read the
  // old one.
  changed.raise();
}

float LevelPath::mapDistance(float d, EndOfPathMode mode) const {
  if (table_->length <= 0) return 0;
  switch (mode) {
    case EndOfPathMode::Loop: {
      // fmod keeps the sign of d, so negative distances are shifted up: on a length of 10, -3
      // becomes 7.
      float m = std::fmod(d, table_->length);
      return m < 0 ? m + table_->length : m;
    }
    case EndOfPathMode::Reverse: {
      // One period is there and back: on a length of 10, 13 reads as 7 and 23 as 3. Negative
      // distances mirror positive ones.
      float m = std::fmod(std::fabs(d), 2.0f * table_->length);
      return m <= table_->length ? m : 2.0f * table_->length - m;
    }
    case EndOfPathMode::Stop: return std::clamp(d, 0.0f, table_->length);
  }
  return 0;
}

// Needs a table with at least two samples; callers rule out the empty one first, since its missing
// buckets would make last wrap round. The bucket gives a starting index, and the loops correct it
// by short steps.
size_t LevelPath::segmentAt(float d) const {
  // Index i such that distances[i] <= d < distances[i + 1] (the last segment for the very end).
  const float k = d / table_->bucketLength;
  const size_t last = table_->buckets.size() - 1;
  const size_t b = !(k > 0) ? 0 : (k >= static_cast<float>(last) ? last : static_cast<size_t>(k));  // NaN reads as 0
  size_t i = table_->buckets[b];
  while (i > 0 && table_->distances[i] > d) --i;  // the bucket's start may round past d
  while (i + 2 < table_->samples.size() && table_->distances[i + 1] <= d) ++i;
  return i;
}

Vec3 LevelPath::pointAtDistance(float distance, EndOfPathMode mode) const {
  if (table_->samples.empty()) return gameObject().transform().position();
  const float d = mapDistance(distance, mode);
  const size_t i = segmentAt(d);
  const float span = table_->distances[i + 1] - table_->distances[i];
  // The fraction of the segment covered: distances 4 and 6 with d = 5 give 0.5. A segment of no
  // length yields its start.
  const float t = span > 0 ? (d - table_->distances[i]) / span : 0.0f;
  return lerp(table_->samples[i], table_->samples[i + 1], t);
}

Vec3 LevelPath::directionAtDistance(float distance, EndOfPathMode mode) const {
  if (table_->samples.size() < 2) return Vec3(0, 0, 1);
  const size_t i = segmentAt(mapDistance(distance, mode));
  const Vec3 seg = table_->samples[i + 1] - table_->samples[i];
  const float len = glm::length(seg);
  return len > 0 ? seg / len : Vec3(0, 0, 1);
}

Quat LevelPath::rotationAtDistance(float distance, EndOfPathMode mode) const {
  // The same rotation a segment along +Z gets, matching the fallback of directionAtDistance.
  if (table_->rotations.empty()) return quatFromEuler(Vec3(0, 0, -90));
  return table_->rotations[segmentAt(mapDistance(distance, mode))];
}

float LevelPath::closestDistanceToPoint(const Vec3& p) const {
  if (table_->samples.size() < 2) return 0;
  float best = 0, bestDist2 = INFINITY;
  for (size_t i = 0; i + 1 < table_->samples.size(); ++i) {
    const Vec3 a = table_->samples[i], ab = table_->samples[i + 1] - a;
    const float len2 = glm::dot(ab, ab);
    // Projects p onto the segment, and the clamp holds the result between its two ends.
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec3 q = a + ab * t;
    const float d2 = glm::dot(p - q, p - q);
    // The strict comparison lets the earliest distance win a tie, for instance where the path
    // crosses itself.
    if (d2 < bestDist2) {
      bestDist2 = d2;
      best = table_->distances[i] + (table_->distances[i + 1] - table_->distances[i]) * t;
    }
  }
  return best;
}

}  // namespace bd
