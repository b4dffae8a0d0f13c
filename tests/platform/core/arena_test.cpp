// The arena behind templates and content documents: pieces keep their bytes while more are taken,
// across a move of the arena, and a cleared or moved-from arena hands out fresh room.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/arena.h"

namespace bd {
namespace {

struct Piece {
  unsigned char* at;
  size_t size;
  unsigned char fill;
};

Piece takeFilled(Arena& arena, size_t size, size_t align, unsigned char fill) {
  auto* at = static_cast<unsigned char*>(arena.take(size, align));
  std::memset(at, fill, size);
  return {at, size, fill};
}

bool intact(const Piece& p) {
  for (size_t i = 0; i < p.size; ++i)
    if (p.at[i] != p.fill) return false;
  return true;
}

TEST(Arena, PiecesAreAlignedAndKeepTheirBytesAsBlocksGrow) {
  Arena arena(64, 256);
  std::vector<Piece> pieces;
  const size_t sizes[] = {1, 7, 16, 60, 100, 300, 3, 1000};  // some past a block, some past the largest
  unsigned char fill = 1;
  for (size_t align : {1, 4, 16}) {
    for (size_t size : sizes) {
      Piece p = takeFilled(arena, size, align, fill++);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p.at) % align, 0u) << size << " bytes at alignment " << align;
      pieces.push_back(p);
    }
  }
  for (const Piece& p : pieces) EXPECT_TRUE(intact(p)) << "a piece of " << p.size << " was written over";
}

TEST(Arena, AMoveKeepsThePiecesAndLeavesTheOtherEmpty) {
  Arena from(64, 64);
  const Piece first = takeFilled(from, 40, 8, 0xA1);
  Arena to = std::move(from);
  const Piece second = takeFilled(to, 20, 8, 0xB2);  // fits in the block moved along
  const Piece fresh = takeFilled(from, 40, 8, 0xC3);  // the emptied arena gets a block of its own
  EXPECT_TRUE(intact(first));
  EXPECT_TRUE(intact(second));
  EXPECT_EQ(second.at, first.at + 40) << "the moved arena goes on in the same block";
  EXPECT_TRUE(fresh.at + fresh.size <= first.at || fresh.at >= first.at + 64) << "the emptied arena reused moved room";

  Arena assigned(64, 64);
  takeFilled(assigned, 8, 8, 0xD4);
  assigned = std::move(to);
  EXPECT_TRUE(intact(first));
  EXPECT_TRUE(intact(second));
}

TEST(Arena, ClearStartsAgainFromTheFirstBlockSize) {
  Arena arena(64, 1024);
  for (int i = 0; i < 10; ++i) takeFilled(arena, 60, 1, 0x11);  // blocks have grown past 64
  arena.clear();
  const Piece a = takeFilled(arena, 60, 1, 0x22);
  const Piece b = takeFilled(arena, 60, 1, 0x33);
  EXPECT_TRUE(intact(a));
  EXPECT_TRUE(intact(b));
  EXPECT_NE(b.at, a.at + 60) << "after a clear the first block is again the first size, too small for both";
}

}  // namespace
}  // namespace bd
