/*
 * Throws out a number of small objects from one point, moves them by hand each frame and destroys
 * them when their time is up. onCreate makes the pieces and gives each a velocity and a spin,
 * onUpdate moves, turns and shrinks them, and finish ends the burst. The piece lists pass from
 * dead bursts to new ones through one shared pool, which the destructor fills and onCreate draws
 * from. reservePieces can stock that pool beforehand.
 */
#include "platform/animation/burst.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/core/random.h"

namespace bd {

BD_REGISTER(Burst)

namespace {
// Every piece is an object of its own for its whole lifetime.
constexpr int kMaxBurstPieces = 1000;
// The pool's outer vector reserves this many places, and both spots that add a list check the
// limit, so adding never reallocates it.
constexpr size_t kMaxSpareLists = 64;
// The piece lists of bursts that are gone, kept for their capacity: bursts come and go all through
// a level, and a new one takes a list instead of allocating its own.
std::vector<std::vector<Burst::Piece>>& spareLists() {
  static std::vector<std::vector<Burst::Piece>> lists = [] {
    std::vector<std::vector<Burst::Piece>> kept;
    kept.reserve(kMaxSpareLists);
    return kept;
  }();
  return lists;
}
// Pieces' names are written into this one kept buffer: a piece's name is longer than a short
// string holds. Its room is made with the pieces' (reservePieces), not at a first burst.
std::string& pieceName() {
  static std::string name = [] {
    std::string room;
    room.reserve(64);
    return room;
  }();
  return name;
}
// Both ends are allowed: 0 and 1000 pass, -1 and 1001 give a message.
std::string countProblem(const int& count) {
  if (count >= 0 && count <= kMaxBurstPieces) return "";
  return "a burst has 0 to " + std::to_string(kMaxBurstPieces) + " pieces, not " + std::to_string(count);
}
}  // namespace

void Burst::describe(Describer<Burst>& d) {
  d.field("count", &Burst::count)
      .check(&countProblem)
      .field("piece", &Burst::piece)
      .spawnsOnCreate()
      .field("shape", &Burst::shape, {"Box", "Sphere", "Capsule", "Cylinder", "Plane", "Road"})
      .field("size", &Burst::size)
      .field("material", &Burst::material)
      .field("color", &Burst::color)
      .field("direction", &Burst::direction)
      .field("spread", &Burst::spread)
      .field("speedMin", &Burst::speedMin)
      .field("speedMax", &Burst::speedMax)
      .field("gravity", &Burst::gravity)
      .field("spin", &Burst::spin)
      .field("lifetime", &Burst::lifetime)
      .field("shrink", &Burst::shrink)
      .field("destroyWhenDone", &Burst::destroyWhenDone);
}

Burst::~Burst() {
  auto& lists = spareLists();
  // A burst that never got storage has nothing worth keeping. clear() drops the old piece pointers
  // but leaves the capacity, which is what the next burst wants.
  if (pieces_.capacity() > 0 && lists.size() < kMaxSpareLists) {
    pieces_.clear();
    lists.push_back(std::move(pieces_));
  }
}

void Burst::onCreate() {
  Random& random = engine().random();
  // The smallest kept list that holds this burst's pieces, so that small bursts leave the large
  // lists to large ones.
  auto& lists = spareLists();
  const size_t wanted = static_cast<size_t>(std::max(count, 0));
  // lists.size() stands for "none found". With kept capacities of 8, 40 and 200 and a count of 30,
  // the search settles on 40.
  size_t best = lists.size();
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i].capacity() >= wanted && (best == lists.size() || lists[i].capacity() < lists[best].capacity())) best = i;
  if (best < lists.size() && pieces_.capacity() == 0) {
    pieces_ = std::move(lists[best]);
    lists.erase(lists.begin() + static_cast<long>(best));
  }
  // Does nothing when the list taken from the pool is already large enough.
  pieces_.reserve(wanted);
  transform().reserveChildren(transform().children().size() + wanted);
  for (int i = 0; i < count; ++i) {
    GameObject& o = makePiece(i);
    Piece p;
    p.transform = &o.transform();
    // Sorting the two speeds here lets content give them in either order.
    p.velocity = launchDirection() * random.range(std::min(speedMin, speedMax), std::max(speedMin, speedMax));
    // The small z offset keeps an all-zero draw from being normalized as a zero vector.
    p.spinAxis = glm::normalize(Vec3(random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f)) + Vec3(0.0f, 0.0f, 1e-3f));
    p.spinRate = random.range(-spin, spin);
    // Remembered so that shrinking scales the piece's own starting size and not last frame's
    // result.
    p.scale = o.transform().localScale();
    pieces_.push_back(p);
  }
  // With no pieces or no time to live, the burst ends at once, without waiting for an update.
  if (count <= 0 || lifetime <= 0.0f) finish();
}

// Copies the given piece and puts it at the burst's origin, or, without one, builds a plain mesh
// object from the burst's own look.
GameObject& Burst::makePiece(int index) {
  if (piece) {
    GameObject& o = scene().instantiate(*piece, &transform());
    o.transform().setLocalPosition(Vec3(0.0f));
    return o;
  }
  std::string& name = pieceName();
  char number[16];
  const auto written = std::to_chars(number, number + sizeof number, index);
  name.assign(gameObject().name()).append(" piece ").append(number, written.ptr);
  GameObject& o = scene().createObject(name, &transform());
  MeshRenderer& mesh = o.addComponent<MeshRenderer>();
  mesh.shape = shape;
  mesh.size = size;
  mesh.material = material;
  mesh.color = color;
  return o;
}

// Picks a direction in a cone around the axis, where spread is the angle from axis to edge: 0
// gives the axis itself, 180 the full sphere. The cosine is drawn instead of the angle, since even
// steps in angle would crowd pieces near the axis. A spread of 60 draws cosines from 0.5 to 1.
Vec3 Burst::launchDirection() {
  Random& random = engine().random();
  const float half = glm::radians(std::clamp(spread, 0.0f, 180.0f));
  const float cosTheta = random.range(std::cos(half), 1.0f);
  // max() stops a rounding error from putting a negative number under the root.
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random.range(0.0f, 6.2831853f);
  const float axisLength = glm::length(direction);
  // A direction of almost no length falls back to straight up.
  const Vec3 axis = axisLength > 1e-6f ? direction / axisLength : Vec3(0.0f, 1.0f, 0.0f);
  // Any two directions square to the axis span the cone's base.
  const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
  // The cross product is shorter than 1 unless helper is square to the axis, so it is normalized;
  // v is then of unit length already.
  const Vec3 u = glm::normalize(glm::cross(axis, helper));
  const Vec3 v = glm::cross(axis, u);
  return axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
}

void Burst::onUpdate() {
  if (done_) return;
  const float dt = engine().clock().deltaTime();
  age_ += dt;
  // Ending here also guards the division below, which is reached just when lifetime is greater
  // than the age.
  if (age_ >= lifetime) {
    finish();
    return;
  }
  // Falls evenly from 1 to 0: at age 0.5 of a lifetime of 2, 0.75 of the size is left.
  const float left = shrink ? 1.0f - age_ / lifetime : 1.0f;
  for (Piece& p : pieces_) {
    if (!p.transform) continue;
    Transform& t = *p.transform;
    // Velocity changes before position. With gravity 10, a step of 0.1 and an upward speed of 2,
    // the speed becomes 1 and the piece rises 0.1.
    p.velocity.y -= gravity * dt;
    t.setLocalPosition(t.localPosition() + p.velocity * dt);
    t.setLocalRotation(quatAngleAxis(p.spinRate * dt, p.spinAxis) * t.localRotation());
    t.setLocalScale(p.scale * left);
  }
}

// Setting done_ makes later updates return early, which matters when destroyWhenDone is off and
// the object stays.
void Burst::finish() {
  done_ = true;
  for (Piece& p : pieces_)
    if (p.transform) scene().destroy(p.transform->gameObject());
  pieces_.clear();
  if (destroyWhenDone) scene().destroy(gameObject());
}

void Burst::reservePieces(Scene& scene, int count, int bursts, int piecesEach) {
  scene.reservePlainObjects(count, MeshRenderer::staticType());
  pieceName();
  auto& lists = spareLists();
  const size_t wanted = std::min(static_cast<size_t>(std::max(bursts, 0)), kMaxSpareLists);
  const size_t each = static_cast<size_t>(std::max(piecesEach, 0));
  size_t large = 0;
  // Lists already large enough count towards the goal, so repeated calls do not pile up more. For
  // 5 bursts of 40 with two such lists kept, three are added.
  for (const auto& list : lists) large += list.capacity() >= each;
  for (; large < wanted && lists.size() < kMaxSpareLists; ++large) {
    lists.emplace_back();
    lists.back().reserve(each);
  }
}

// Leaves out pieces already marked for destruction, and gives 0 once finish has emptied the list.
int Burst::livePieces() const {
  int n = 0;
  for (const Piece& p : pieces_)
    if (p.transform && !p.transform->gameObject().destroyPending()) ++n;
  return n;
}

}  // namespace bd
