// Bullet shapes from collider descriptions.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include "platform/bindings/bullet/bullet_world.h"
#include "platform/core/allocations.h"

namespace bd::bullet {

Pose decompose(const Mat4& m) {
  Pose p;
  p.position = Vec3(m[3]);
  p.scale = Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
  glm::mat3 r(1.0f);
  for (int i = 0; i < 3; ++i)
    if (p.scale[i] > 1e-12f) r[i] = Vec3(m[i]) / p.scale[i];
  p.rotation = glm::normalize(glm::quat_cast(r));
  return p;
}

btTransform toBt(const Vec3& position, const Quat& rotation) { return btTransform(toBt(rotation), toBt(position)); }

btTransform bodyFrame(const Pose& object, const Vec3& centerOfMass) {
  return toBt(object.position + object.rotation * centerOfMass, object.rotation);
}

namespace {
// Bullet's closest-point search loses precision between shapes of very different sizes: limbs lying
// on a 400 m track box would jitter for ever instead of coming to rest. So a box longer than a
// tile is built of equal tiles, of which only the few under a body are ever tested.
constexpr float kTile = kBoxTileLength;

using Cells = std::array<int, 3>;

constexpr size_t rounded(size_t bytes, size_t align) { return (bytes + align - 1) / align * align; }

// The tiles, their tree's nodes and the header of a grid come in one block. The last grid to go
// leaves its block for the next one once room was asked for: a level's ground is made while the
// old one still lives, and a block of fresh pages would be faulted in during its build frame.
class TileRoom {
 public:
  // The Bullet types inside want 16 bytes, more than some C libraries' allocations promise.
  static constexpr std::align_val_t kAlignment{16};

  static size_t bytesFor(int tiles);
  // A block of at least `bytes`, and the bytes it has.
  static void* take(size_t bytes, size_t& has) {
    Kept& k = kept();
    if (k.block && k.bytes >= bytes) {
      has = k.bytes;
      return std::exchange(k.block, nullptr);
    }
    has = bytes;
    return ::operator new(bytes, kAlignment);
  }
  static void give(void* block, size_t bytes) {
    Kept& k = kept();
    if (!k.block && k.wanted > 0 && bytes >= k.wanted) {
      k.block = block;
      k.bytes = bytes;
      return;
    }
    ::operator delete(block, kAlignment);
  }
  // Keeps a block, its pages already touched, for a grid of up to `tiles` tiles.
  static void keepFor([[maybe_unused]] int tiles) {
#if !defined(BD_ADDRESS_SANITIZER)  // the sanitizer should see every block come and go
    Kept& k = kept();
    k.wanted = std::max(k.wanted, bytesFor(tiles));
    if (k.block && k.bytes >= k.wanted) return;
    if (k.block) ::operator delete(std::exchange(k.block, nullptr), kAlignment);
    auto* memory = static_cast<char*>(::operator new(k.wanted, kAlignment));
    // One write a page brings the page in now, in a frame with time to spare.
    for (size_t at = 0; at < k.wanted; at += 4096) memory[at] = 0;
    k.block = memory;
    k.bytes = k.wanted;
#endif
  }

 private:
  struct Kept {
    void* block = nullptr;
    size_t bytes = 0;
    size_t wanted = 0;  // no block is kept until room is asked for
  };
  // Plain data, so never destroyed: a ground may still go while the process exits.
  static Kept& kept() {
    static Kept k;
    return k;
  }
};

// A grid of equal tiles and the balanced tree over them. It never changes once made, so every box
// of its size shares it: a retried level's ground, made while the old one still lives, costs
// nothing and touches no new memory.
class Tiles {
 public:
  // A grid like `like` (its cells, any size; may be null) takes the shape of its tree from it.
  static Tiles* make(const btVector3& half, const Cells& cells, const Tiles* like);
  void use() { ++users_; }
  void leave() {
    if (--users_ > 0) return;
    const size_t bytes = bytes_;
    this->~Tiles();
    TileRoom::give(this, bytes);
  }
  bool fits(const btVector3& half, const Cells& cells) const { return cells == cells_ && half == half_; }
  const Cells& cells() const { return cells_; }

  int count() const { return count_; }
  btCompoundShapeChild* children() const { return children_; }
  btDbvtNode* root() const { return root_; }
  const btVector3& low() const { return low_; }
  const btVector3& high() const { return high_; }

  // Where the tiles and the nodes start in their block.
  static size_t childrenAt() { return rounded(sizeof(Tiles), alignof(btCompoundShapeChild)); }
  static size_t nodesAt(int tiles) {
    return rounded(childrenAt() + static_cast<size_t>(tiles) * sizeof(btCompoundShapeChild), alignof(btDbvtNode));
  }
  static size_t nodeCount(int tiles) { return static_cast<size_t>(2 * tiles - 1); }

 private:
  // The tiles are written straight into the child list: addChildShape's calls per tile cost a
  // level's ground more than the rest of its colliders together. A tile's bounds are its centre
  // give or take its half size with margin, which is what the box itself reports unrotated.
  void place() {
    const btVector3 size = extent_ * 2.0f;
    low_ = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    high_ = -low_;
    int index = 0;
    for (int x = 0; x < cells_[0]; ++x)
      for (int y = 0; y < cells_[1]; ++y)
        for (int z = 0; z < cells_[2]; ++z) {
          btCompoundShapeChild& tile = *::new (&children_[index++]) btCompoundShapeChild;
          const btVector3 centre = -half_ + size * btVector3(x + 0.5f, y + 0.5f, z + 0.5f);
          tile.m_transform.setIdentity();
          tile.m_transform.setOrigin(centre);
          tile.m_childShape = &tile_;
          tile.m_childShapeType = tile_.getShapeType();
          tile.m_childMargin = tile_.getMargin();
          tile.m_node = nullptr;
          low_.setMin(centre - extent_);
          high_.setMax(centre + extent_);
        }
  }

  // Bullet's own tree grows a tile at a time, walking ever deeper down a grid given in order (a
  // level's ground took milliseconds); halving the grid builds a balanced tree in one pass, its
  // nodes in one block.
  btDbvtNode* build(const Cells& from, const Cells& to, btDbvtNode* parent) {
    btDbvtNode* node = &nodes_[usedNodes_++];
    node->parent = parent;
    node->childs[0] = node->childs[1] = nullptr;
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (to[i] - from[i] > to[axis] - from[axis]) axis = i;
    if (to[axis] - from[axis] == 1) {
      const int index = (from[0] * cells_[1] + from[1]) * cells_[2] + from[2];
      btCompoundShapeChild& child = children_[static_cast<size_t>(index)];
      const btVector3& centre = child.m_transform.getOrigin();
      node->volume = btDbvtVolume::FromMM(centre - extent_, centre + extent_);
      node->data = reinterpret_cast<void*>(static_cast<size_t>(index));
      child.m_node = node;
      return node;
    }
    Cells middle = to;
    middle[axis] = from[axis] + (to[axis] - from[axis]) / 2;
    Cells upperFrom = from;
    upperFrom[axis] = middle[axis];
    node->childs[0] = build(from, middle, node);
    node->childs[1] = build(upperFrom, to, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
  }

  // The next level's ground often has as many tiles as the old one, which still lives: its tree
  // has the same shape, so only the bounds are worked out again, each node's after its children's
  // (build() numbers a node before its children).
  void copyTree(const Tiles& like) {
    const btDbvtNode* from = like.nodes_;
    // The same place in this grid's nodes as `n` has in the other's.
    const std::ptrdiff_t shift = reinterpret_cast<const char*>(nodes_) - reinterpret_cast<const char*>(from);
    const auto moved = [shift](const btDbvtNode* n) { return reinterpret_cast<btDbvtNode*>(const_cast<char*>(reinterpret_cast<const char*>(n)) + shift); };
    for (size_t i = nodeCount(count_); i-- > 0;) {
      const btDbvtNode& source = from[i];
      btDbvtNode& node = nodes_[i];
      node.parent = source.parent ? moved(source.parent) : nullptr;
      if (source.isleaf()) {
        btCompoundShapeChild& child = children_[reinterpret_cast<size_t>(source.data)];
        const btVector3& centre = child.m_transform.getOrigin();
        node.volume = btDbvtVolume::FromMM(centre - extent_, centre + extent_);
        node.childs[1] = nullptr;
        node.data = source.data;
        child.m_node = &node;
      } else {
        node.childs[0] = moved(source.childs[0]);
        node.childs[1] = moved(source.childs[1]);
        Merge(node.childs[0]->volume, node.childs[1]->volume, node.volume);
      }
    }
    root_ = moved(like.root_);
  }

  Tiles(const btVector3& half, const Cells& cells, size_t bytes, const Tiles* like)
      : tile_(btVector3(half.x() / cells[0], half.y() / cells[1], half.z() / cells[2])), half_(half), cells_(cells), bytes_(bytes) {
    count_ = cells[0] * cells[1] * cells[2];
    extent_ = tile_.getHalfExtentsWithMargin();
    char* block = reinterpret_cast<char*>(this);
    children_ = reinterpret_cast<btCompoundShapeChild*>(block + childrenAt());
    nodes_ = reinterpret_cast<btDbvtNode*>(block + nodesAt(count_));
    place();
    if (like)
      copyTree(*like);
    else
      root_ = build({0, 0, 0}, cells_, nullptr);  // the nodes are left unset until build() writes each
  }
  btBoxShape tile_;
  btVector3 half_;
  btVector3 extent_;
  Cells cells_;
  int count_ = 0;
  int users_ = 0;
  size_t bytes_;
  btCompoundShapeChild* children_ = nullptr;
  btDbvtNode* nodes_ = nullptr;
  size_t usedNodes_ = 0;
  btDbvtNode* root_ = nullptr;
  btVector3 low_;
  btVector3 high_;
};

size_t TileRoom::bytesFor(int tiles) { return Tiles::nodesAt(tiles) + Tiles::nodeCount(tiles) * sizeof(btDbvtNode); }

Tiles* Tiles::make(const btVector3& half, const Cells& cells, const Tiles* like) {
  size_t has = 0;
  void* memory = TileRoom::take(TileRoom::bytesFor(cells[0] * cells[1] * cells[2]), has);
  return ::new (memory) Tiles(half, cells, has, like);
}

// A compound of tiles whose child list and tree are its tiles', not its own: Bullet only reads
// them, since the tiles never change. The base class frees neither (the list is lent, and the tree
// is emptied before it goes).
class TiledBox : public btCompoundShape {
 public:
  TiledBox(const btVector3& half, const Cells& cells) : btCompoundShape(false, 0) {
    const Tiles* like = nullptr;
    tiles_ = shared(half, cells, like);
    if (!tiles_ && made() && made()->fits(half, cells)) tiles_ = std::exchange(made(), nullptr);
    if (!tiles_) tiles_ = Tiles::make(half, cells, like);
    tiles_->use();
    const int count = tiles_->count();
    m_children.initializeFromBuffer(tiles_->children(), count, count);
    m_localAabbMin = tiles_->low();
    m_localAabbMax = tiles_->high();
    m_updateRevision += count;
    m_dynamicAabbTree = new (btAlignedAlloc(sizeof(btDbvt), 16)) btDbvt();
    m_dynamicAabbTree->m_root = tiles_->root();
    m_dynamicAabbTree->m_leaves = count;
    next_ = live();
    if (next_) next_->previous_ = this;
    live() = this;
  }
  int tiles() const { return tiles_->count(); }

  // The tiles of a box of this size, made now if no box alive has them, for the next box of
  // exactly that size to take.
  static const Tiles& makeAhead(const btVector3& half, const Cells& cells) {
    const Tiles* like = nullptr;
    if (const Tiles* alive = shared(half, cells, like)) return *alive;
    if (made() && made()->fits(half, cells)) return *made();
    dropMadeAhead();
    made() = Tiles::make(half, cells, like);
    return *made();
  }
  static const Tiles* madeAhead() { return made(); }
  static void dropMadeAhead() {
    if (Tiles* t = std::exchange(made(), nullptr)) {
      t->use();
      t->leave();
    }
  }

  ~TiledBox() override {
    if (previous_)
      previous_->next_ = next_;
    else
      live() = next_;
    if (next_) next_->previous_ = previous_;
    m_dynamicAabbTree->m_root = nullptr;  // the nodes are the tiles'
    tiles_->leave();
  }

 private:
  // Every tiled box alive, in whichever world.
  static TiledBox*& live() {
    static TiledBox* first = nullptr;
    return first;
  }
  // Tiles made ahead of their box, which no box has taken yet.
  static Tiles*& made() {
    static Tiles* ahead = nullptr;
    return ahead;
  }
  // The tiles of a live box of this size, if any; else `like` is a live grid of these cells.
  static Tiles* shared(const btVector3& half, const Cells& cells, const Tiles*& like) {
    for (const TiledBox* b = live(); b; b = b->next_) {
      if (b->tiles_->fits(half, cells)) return b->tiles_;
      if (b->tiles_->cells() == cells) like = b->tiles_;
    }
    return nullptr;
  }

  Tiles* tiles_ = nullptr;
  TiledBox* previous_ = nullptr;
  TiledBox* next_ = nullptr;
};

// Tiles along one axis of this half size, at least one; NaN counts as one.
int tilesAlong(float half) {
  const double tiles = std::ceil(2.0 * static_cast<double>(half) / kTile);
  return tiles >= 1 ? static_cast<int>(std::min(tiles, static_cast<double>(kMaxBoxTiles))) : 1;
}

Cells cellsOf(const Vec3& half) {
  Cells n{{tilesAlong(half.x), tilesAlong(half.y), tilesAlong(half.z)}};
  // A box scaled past the cap at run time gets fewer, larger tiles rather than millions.
  while (static_cast<int64_t>(n[0]) * n[1] * n[2] > kMaxBoxTiles) {
    int& most = *std::max_element(n.begin(), n.end());
    most = (most + 1) / 2;
  }
  return n;
}

std::unique_ptr<btCollisionShape> makeBox(const Vec3& half) {
  const Cells n = cellsOf(half);
  if (n[0] * n[1] * n[2] == 1) return std::make_unique<btBoxShape>(toBt(half));  // sets a margin that fits thin boxes
  return std::make_unique<TiledBox>(toBt(half), n);
}

// Degenerate sizes would upset the narrow phase; the smallest shape is a millimetre.
constexpr float kMinSize = 0.001f;
Vec3 boxHalf(const ColliderShape& s, const Vec3& scale) { return glm::max(glm::abs(s.size) * glm::abs(scale) * 0.5f, Vec3(kMinSize)); }
}  // namespace

const btCompoundShapeChild* makeTilesAhead(const ColliderShape& s, const Vec3& scale) {
  if (s.kind != ColliderShape::Kind::Box) return nullptr;
  const Vec3 half = boxHalf(s, scale);
  const Cells n = cellsOf(half);
  if (n[0] * n[1] * n[2] == 1) return nullptr;
  return TiledBox::makeAhead(toBt(half), n).children();
}

const btCompoundShapeChild* tilesMadeAhead() {
  const Tiles* t = TiledBox::madeAhead();
  return t ? t->children() : nullptr;
}

void dropTilesMadeAhead() { TiledBox::dropMadeAhead(); }

void keepRoomLike(const btCollisionShape& shape) {
  const auto* tiled = dynamic_cast<const TiledBox*>(&shape);
  // The next level's ground is a little larger than this one as often as not.
  if (tiled) TileRoom::keepFor(tiled->tiles() + tiled->tiles() / 8);
}

bool resizeBoxInPlace(btCollisionShape& shape, const ColliderShape& s, const Vec3& scale) {
  if (s.kind != ColliderShape::Kind::Box || shape.getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const Vec3 half = boxHalf(s, scale);
  if (tilesAlong(half.x) * tilesAlong(half.y) * tilesAlong(half.z) != 1) return false;
  // Built again in its own storage, exactly as makeBox builds a new one (margin included).
  auto& box = static_cast<btBoxShape&>(shape);
  box.~btBoxShape();
  ::new (static_cast<void*>(&box)) btBoxShape(toBt(half));
  return true;
}

std::unique_ptr<btCollisionShape> makeShape(const ColliderShape& s, const Vec3& scale) {
  constexpr float kMin = kMinSize;
  const Vec3 a = glm::abs(scale);
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      return makeBox(boxHalf(s, scale));
    }
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(kMin, std::abs(s.radius) * std::max({a.x, a.y, a.z})));
    case ColliderShape::Kind::Capsule: {
      const int axis = std::clamp(s.direction, 0, 2);
      const float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
      const float radius = std::max(kMin, std::abs(s.radius) * across);
      const float straight = std::max(0.0f, std::abs(s.height) * a[axis] - 2.0f * radius);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, straight);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, straight);
      return std::make_unique<btCapsuleShape>(radius, straight);
    }
  }
  return std::make_unique<btSphereShape>(kMin);
}

}  // namespace bd::bullet
