// What is drawn at start-up and kept on disk between runs: sprites drawn on first use, the font's
// glyph atlas, and the cache files they keep, trusted only when whole and made from the same thing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "content_fixture.h"
#include "platform/content/src/content_dirs.h"
#include "platform/content/src/disk_cache.h"
#include "platform/ui/src/font.h"
#include "platform/ui/ui.h"

namespace bd::testing {
namespace {

// Tests what is drawn once and kept on disk, from DiskCache alone up to the sprites and the font
// atlas that use it. One table of damages is applied to kept files at each level: the cache must
// refuse the entry, and its users must still deliver the right pixels. A new run of the game is
// imitated by a fresh loader over the same cache folder. Equal pixels cannot tell a hit from a
// redraw, so tests compare the entry's inode before and after.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rewrites the file in place, so its inode stays the same and damage done by a test is not taken
// for a write by the cache. The temporary stream closes at the end of the statement, so the bytes
// are out on return.
void writeFile(const std::filesystem::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A file's inode changes whenever the cache writes it (a new file is renamed into place).
ino_t inodeOf(const std::filesystem::path& file) {
  // The struct keyword is needed because stat also names the function. Zero stands for a file that
  // is not there.
  struct stat s {};
  return ::stat(file.c_str(), &s) == 0 ? s.st_ino : 0;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// One way for a kept file to go bad; the name appears in the trace of a failing check.
struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;  // changes a kept file's bytes
};

// Tests pick the flipped byte as kDamages[4], so the order matters. The changes expect a whole
// entry: the flip hits byte size / 2 + 16, which lies inside only if the file has more than 32
// bytes. XOR alters that byte whatever its value was.
const Damage kDamages[] = {
    {"empty", [](std::string& f) { f.clear(); }},
    {"header cut short", [](std::string& f) { f.resize(20); }},
    {"last byte lost", [](std::string& f) { f.pop_back(); }},
    {"a byte more", [](std::string& f) { f.push_back('x'); }},
    {"a flipped pixel byte", [](std::string& f) { f[f.size() / 2 + 16] ^= 0x40; }},
    {"another magic", [](std::string& f) { f[0] = 'X'; }},
    {"a size past the file", [](std::string& f) { f[16 + 7] = 0x7f; }},
};

class DiskCacheFiles : public ::testing::Test {
 protected:
  TempContent folder;
  // Must stay below folder, whose root it is built from. Constructing the cache does not create
  // its directory, which lets a test put a plain file in its place.
  DiskCache cache{folder.root() / "cache"};
  const std::vector<uint8_t> pixels = bytesOf(std::string(1000, '\x11') + "some drawn bytes");
};

TEST_F(DiskCacheFiles, GiveBackWhatWasKeptUnderTheSameNameAndKeyOnly) {
  std::vector<uint8_t> read;
  EXPECT_FALSE(cache.read("sprite A", 7, read)) << "nothing kept yet";
  cache.write("sprite A", 7, pixels.data(), pixels.size());
  ASSERT_TRUE(cache.read("sprite A", 7, read));
  EXPECT_EQ(read, pixels);
  EXPECT_FALSE(cache.read("sprite A", 8, read)) << "made from something else: stale";
  EXPECT_FALSE(cache.read("sprite B", 7, read)) << "another entry";
  // A shorter entry under the same name and another key: 10 bytes replace 1016, so leftovers of
  // the old one would show in the size.
  cache.write("sprite A", 8, pixels.data(), 10);
  ASSERT_TRUE(cache.read("sprite A", 8, read)) << "a stale entry is rewritten in place";
  EXPECT_EQ(read.size(), 10u);
  EXPECT_FALSE(cache.read("sprite A", 7, read));
  // The file is named from the entry's name without the key, so keys 7 and 8 share one file. A
  // temporary file left by a write would make the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache.folder()), {}), 1) << "one file an entry, no leftovers";
}

TEST_F(DiskCacheFiles, ADamagedFileReadsAsMissingAndIsWrittenAfresh) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    cache.write("sprite A", 7, pixels.data(), pixels.size());
    const std::filesystem::path file = cache.fileFor("sprite A");
    std::string bytes = readFile(file);
    damage.apply(bytes);
    writeFile(file, bytes);
    // Marker bytes that no entry holds: a read that filled its output before finding the damage
    // would overwrite them.
    std::vector<uint8_t> read = {1, 2, 3};
    EXPECT_FALSE(cache.read("sprite A", 7, read));
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3})) << "a failed read leaves the caller's bytes alone";
    cache.write("sprite A", 7, pixels.data(), pixels.size());
    ASSERT_TRUE(cache.read("sprite A", 7, read));
    EXPECT_EQ(read, pixels);
  }
}

TEST_F(DiskCacheFiles, AFolderThatCannotBeWrittenKeepsNothingAndFailsNothing) {
  // A plain file at the folder's path prevents entries below it even when the test runs as root,
  // which removing write permission would not.
  folder.write("cache", "a file where the folder should be");
  std::vector<uint8_t> read;
  EXPECT_NO_THROW(cache.write("sprite A", 7, pixels.data(), pixels.size()));
  EXPECT_FALSE(cache.read("sprite A", 7, read));
  EXPECT_EQ(readFile(folder.root() / "cache"), "a file where the folder should be");
}

TEST_F(DiskCacheFiles, ShippedEntriesAreReadAfterTheFoldersOwnAndNeverWritten) {
  // An ordinary cache fills the folder that the next one receives as its second, shipped folder.
  const DiskCache maker(folder.root() / "shipped");
  maker.write("sprite A", 7, pixels.data(), pixels.size());
  const DiskCache shipped(folder.root() / "own", folder.root() / "shipped");
  std::vector<uint8_t> read;
  ASSERT_TRUE(shipped.read("sprite A", 7, read)) << "only shipped";
  EXPECT_EQ(read, pixels);
  EXPECT_FALSE(shipped.read("sprite A", 8, read)) << "a stale shipped entry";
  const std::vector<uint8_t> own = bytesOf("drawn here");
  shipped.write("sprite A", 8, own.data(), own.size());
  ASSERT_TRUE(shipped.read("sprite A", 8, read)) << "the folder's own entry";
  EXPECT_EQ(read, own);
  // Both folders use the same file name for this entry, so a write that went to the wrong folder
  // would have replaced key 7 here.
  ASSERT_TRUE(maker.read("sprite A", 7, read)) << "the shipped entry is left as it was";
  EXPECT_EQ(read, pixels);
  std::string bytes = readFile(maker.fileFor("sprite A"));
  kDamages[4].apply(bytes);
  writeFile(maker.fileFor("sprite A"), bytes);
  // The folder "none" does not exist, so nothing but the damaged shipped file could answer.
  EXPECT_FALSE(DiskCache(folder.root() / "none", folder.root() / "shipped").read("sprite A", 7, read)) << "a damaged shipped entry";
}

TEST_F(DiskCacheFiles, AnEntryReadInPiecesIsTheWholeEntryTrustedAsAWholeReadIsTrusted) {
  std::vector<uint8_t> big(1021);  // whole words in four lanes, and a tail
  // Neighbouring bytes differ and the pattern repeats only after 256, so a piece copied slightly
  // out of place would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 3);
  cache.write("sprite A", 7, big.data(), big.size());
  size_t pieces = 0;
  // Reads until nothing is left, then lets finish decide whether the entry is trusted and handed
  // over. The count is captured by reference and restarts at zero for each reading, so it
  // describes the latest one.
  auto readInPieces = [&pieces](const DiskCache& from, size_t piece, std::vector<uint8_t>& bytes) {
    DiskCacheReading reading(from, "sprite A", 7);
    for (pieces = 0; reading.reading(); ++pieces) EXPECT_LE(reading.readSome(piece), std::max<size_t>(piece, 8)) << "whole words, at least one";
    return reading.finish(bytes);
  };
  for (size_t piece : {1, 8, 24, 40, 1000, 1021, 5000}) {
    SCOPED_TRACE(piece);
    std::vector<uint8_t> read;
    ASSERT_TRUE(readInPieces(cache, piece, read));
    EXPECT_EQ(read, big);
    // With pieces of 24, 1021 bytes take 1021 / 24 + 1 = 43 calls: 42 full ones and a last one of
    // 13 bytes. A piece of 1 is raised to a word of 8 and gives 128 calls. No size below 1021
    // divides it evenly after that, so the added one stands for the tail.
    EXPECT_EQ(pieces, piece >= big.size() ? 1u : big.size() / std::max<size_t>(piece, 8) + 1);
  }
  const DiskCache maker(folder.root() / "shipped");
  maker.write("sprite A", 7, pixels.data(), pixels.size());
  const DiskCache withShipped(cache.folder(), folder.root() / "shipped");
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    // Written anew for each damage, because reading does not repair a file. It holds big while the
    // shipped entry holds pixels, so the result shows which of the two answered.
    cache.write("sprite A", 7, big.data(), big.size());
    std::string bytes = readFile(cache.fileFor("sprite A"));
    damage.apply(bytes);
    writeFile(cache.fileFor("sprite A"), bytes);
    std::vector<uint8_t> read = {1, 2, 3};
    EXPECT_FALSE(readInPieces(cache, 40, read));
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3})) << "a failed read leaves the caller's bytes alone";
    ASSERT_TRUE(readInPieces(withShipped, 40, read)) << "the shipped entry behind the damaged one";
    EXPECT_EQ(read, pixels);
  }
}

TEST(DiskCacheNames, NoNameReachesOutsideTheFolder) {
  const DiskCache cache("kept");
  for (const char* name : {"../../etc/passwd", "/abs/path", "a/b", "", "sprite Sprites/Finish/Disc"}) {
    const std::filesystem::path file = cache.fileFor(name);
    EXPECT_EQ(file.parent_path(), std::filesystem::path("kept")) << name;
    // The first character that is not a hex digit stands at position 16, so exactly 16 digits lead
    // the file name, with a suffix after them. Slashes and dots of the entry's name cannot get
    // into the path, and an empty name still gives a file.
    EXPECT_EQ(file.filename().string().find_first_not_of("0123456789abcdef"), 16u) << name;
  }
  EXPECT_NE(cache.fileFor("sprite A"), cache.fileFor("sprite B"));
}

TEST(CacheHash, SeesEveryByteAndTheLength) {
  // 37 bytes are four words of 8 and 5 bytes over, so the loop below changes bytes in both parts.
  const std::string text(37, 'a');  // words, lanes and a tail
  const uint64_t plain = cacheHash(text.data(), text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    changed[i] = 'b';
    EXPECT_NE(cacheHash(changed.data(), changed.size()), plain) << "byte " << i;
  }
  EXPECT_NE(cacheHash(text.data(), text.size() - 1), plain);
  EXPECT_NE(cacheHash(text.data(), text.size(), 1), plain) << "the seed";
  const std::string zeros(16, '\0');
  // Both inputs are all zeros and differ in length alone, which a hash that merely adds up its
  // words would miss.
  EXPECT_NE(cacheHash(zeros.data(), 8), cacheHash(zeros.data(), 16)) << "zero words still count";
}

// Sprites from content, drawn on first use and kept in a cache beside the content.
class CachedSprites : public ::testing::Test {
 protected:
  void SetUp() override { describe("#ff0000"); }
  // Rewrites the description at the same path, so the entry keeps its name and only the key can
  // show that the kept pixels are stale.
  void describe(const char* colour) {
    content.write("Sprites/Pill.json", std::string(R"({"sprite": {"shape": "roundRect", "size": [40, 24], "radius": 8, "color": ")") + colour +
                                           R"(", "outline": {"color": "#ffffff", "width": 2}}})");
  }
  // A first use by a fresh loader, as a new run of the game would make it.
  std::vector<uint8_t> drawnByANewRun(bool cached = true) {
    auto resources = content.resources();
    // Without a cache the pixels come straight from drawing, a reference that no kept file can
    // have influenced, and no cache folder is created.
    if (cached) resources->setDrawingCache(cache);
    SpritePtr sprite = resources->loadSprite("Sprites/Pill");
    const ImageData* picture = sprite->picture();
    // Copied out, because the loader and the sprite pointer are released on return. Empty means
    // there was no picture.
    return picture ? picture->rgba : std::vector<uint8_t>{};
  }
  std::filesystem::path file() const { return cache->fileFor("sprite Sprites/Pill"); }

  TempContent content;
  std::shared_ptr<DiskCache> cache = std::make_shared<DiskCache>(content.root() / "cache");
};

TEST_F(CachedSprites, AreDrawnOnFirstUseOnly) {
  auto resources = content.resources();
  resources->setDrawingCache(cache);
  SpritePtr sprite = resources->loadSprite("Sprites/Pill");
  EXPECT_TRUE(sprite->image.rgba.empty()) << "loading draws nothing";
  EXPECT_FALSE(std::filesystem::exists(file()));
  const ImageData* picture = sprite->picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 40);
  EXPECT_EQ(picture->height, 24);
  EXPECT_EQ(picture->rgba.size(), 40u * 24 * 4);
  EXPECT_TRUE(std::filesystem::exists(file()));
  // The same object again, not an equal copy: the second call draws and loads nothing new.
  EXPECT_EQ(sprite->picture(), picture);
}

TEST_F(CachedSprites, AHitGivesTheDrawnPixelsWithoutRewriting) {
  const std::vector<uint8_t> drawn = drawnByANewRun(false);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawnByANewRun(), drawn) << "miss: drawn and kept";
  const ino_t kept = inodeOf(file());
  EXPECT_EQ(drawnByANewRun(), drawn) << "hit";
  EXPECT_EQ(inodeOf(file()), kept) << "a hit writes nothing";
}

TEST_F(CachedSprites, AChangedDescriptionIsDrawnAgainNotTakenFromTheCache) {
  drawnByANewRun();
  const ino_t kept = inodeOf(file());
  describe("#00ff00");
  const std::vector<uint8_t> green = drawnByANewRun(false);
  EXPECT_EQ(drawnByANewRun(), green);
  // The replacement is written while the old file still exists, so the two cannot share an inode
  // number.
  EXPECT_NE(inodeOf(file()), kept) << "the stale entry is rewritten";
  // Row 12, column 20 of the 40 by 24 picture: pixel 500, whose four bytes start at 2000. Red must
  // be 0 there and green 255.
  const size_t centre = (12 * 40 + 20) * 4;
  EXPECT_EQ(green[centre], 0);
  EXPECT_EQ(green[centre + 1], 255);
}

TEST_F(CachedSprites, ADamagedEntryIsDrawnAgainAndRewritten) {
  const std::vector<uint8_t> drawn = drawnByANewRun();
  // Each turn needs the entry made whole by the turn before. Otherwise the lengths would run 0,
  // 20, 19, 20, and the flip would aim at byte 26 of 20.
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    std::string bytes = readFile(file());
    damage.apply(bytes);
    writeFile(file(), bytes);
    EXPECT_EQ(drawnByANewRun(), drawn);
    const ino_t rewritten = inodeOf(file());
    EXPECT_EQ(drawnByANewRun(), drawn);
    EXPECT_EQ(inodeOf(file()), rewritten) << "whole again after the rewrite";
  }
}

TEST_F(CachedSprites, PreparedAPieceAtATimeGiveTheDrawnPixelsAlsoWhenShownHalfway) {
  const std::vector<uint8_t> drawn = drawnByANewRun();
  ASSERT_EQ(drawn.size(), 40u * 24 * 4);
  // The loader is gone when this returns, so the sprite has to hold by itself what it needs to
  // prepare its picture later.
  auto fresh = [&] {
    auto resources = content.resources();
    resources->setDrawingCache(cache);
    return resources->loadSprite("Sprites/Pill");
  };
  SpritePtr whole = fresh();
  size_t pieces = 0;
  while (!whole->pictureReady()) {
    EXPECT_LE(whole->preparePicture(64), 64u);
    ++pieces;
  }
  // 40 x 24 x 4 = 3840 bytes at no more than 64 a call need at least 60 calls.
  EXPECT_GE(pieces, drawn.size() / 64);
  // Looks at image directly, since picture() would finish any missing work itself and hide it.
  EXPECT_EQ(whole->image.rgba, drawn) << "ready before it is asked for";
  EXPECT_EQ(whole->preparePicture(64), 0u) << "nothing left to do";

  SpritePtr halfway = fresh();
  halfway->preparePicture(64);
  EXPECT_FALSE(halfway->pictureReady());
  ASSERT_NE(halfway->picture(), nullptr);
  EXPECT_EQ(halfway->picture()->rgba, drawn) << "shown before its read ended: the rest is read at once";

  const ino_t kept = inodeOf(file());
  std::string bytes = readFile(file());
  // The flipped byte leaves the file's length and beginning intact, so it cannot be noticed before
  // the reading has come that far.
  kDamages[4].apply(bytes);
  writeFile(file(), bytes);
  SpritePtr damaged = fresh();
  while (!damaged->pictureReady()) damaged->preparePicture(64);
  EXPECT_EQ(damaged->image.rgba, drawn) << "a damaged entry found at the end of the read is drawn";
  EXPECT_NE(inodeOf(file()), kept) << "and rewritten";

  for (bool shownHalfway : {false, true}) {
    SCOPED_TRACE(shownHalfway ? "shown halfway" : "drawn whole ahead");
    // With the entry gone the sprite has to be drawn. Two small steps must not finish it, and no
    // file may appear yet, as a half-drawn picture must not be kept.
    std::filesystem::remove(file());
    SpritePtr missing = fresh();
    missing->preparePicture(64);
    missing->preparePicture(64);
    EXPECT_FALSE(missing->pictureReady()) << "not in the cache: drawn a band of rows at a time";
    EXPECT_FALSE(std::filesystem::exists(file()));
    // One round lets picture() complete the remaining rows at once, the other goes on step by
    // step; both must end in the same pixels and a kept entry.
    if (shownHalfway) {
      ASSERT_NE(missing->picture(), nullptr);
    } else {
      while (!missing->pictureReady()) missing->preparePicture(64);
    }
    EXPECT_EQ(missing->image.rgba, drawn);
    EXPECT_TRUE(std::filesystem::exists(file())) << "and kept once whole";
    EXPECT_EQ(drawnByANewRun(), drawn);
  }
}

TEST(SpritesWithoutACache, PreparedInBandsAreThePixelsRenderDraws) {
  for (Sprite::Shape shape : {Sprite::Shape::RoundRect, Sprite::Shape::Circle, Sprite::Shape::Ring, Sprite::Shape::Triangle}) {
    SCOPED_TRACE(static_cast<int>(shape));
    Sprite drawn, prepared;
    // Both sprites get the same settings. One is drawn in a single call, the other in bands.
    for (Sprite* s : {&drawn, &prepared}) {
      s->shape = shape;
      s->width = 50;
      s->height = 31;
      s->radius = 9;
      s->rotation = 30;
      s->outlineWidth = 3;
    }
    drawn.render();
    // A null cache still defers the drawing, but there is nothing to read from or keep in.
    prepared.drawOnFirstUse(nullptr);
    size_t bands = 0;
    // Every call has to make progress, or this loop would not end.
    for (; !prepared.pictureReady(); ++bands) EXPECT_GT(prepared.preparePicture(3000), 0u);
    // More than three calls show that the drawing really was divided and not done whole by the
    // first one.
    EXPECT_GT(bands, 3u);
    EXPECT_EQ(prepared.image.rgba, drawn.image.rgba);
  }
}

TEST_F(CachedSprites, AreDrawnAlsoWhenTheCacheCannotBeWritten) {
  const std::vector<uint8_t> drawn = drawnByANewRun(false);
  // Works because the uncached run above did not create the folder; with a directory already
  // there, this file could not be written.
  content.write("cache", "in the way");
  EXPECT_EQ(drawnByANewRun(), drawn);
  EXPECT_EQ(drawnByANewRun(), drawn);
}

// What the build drew: every sprite of the game's content and its font, found without drawing.
TEST(DrawnAtBuildTime, AreTheGameSpritesAndFontAsDrawnHere) {
  TempContent scratch;
  // The cache's own folder starts out missing and the build's drawings stand behind it as shipped
  // entries.
  const auto cache = std::make_shared<DiskCache>(scratch.root() / "own", baseDrawnDir());
  ContentResources shipped(ContentResources::baseRoots(), baseClipsDir());
  shipped.setDrawingCache(cache);
  // This loader gets no cache, so its pictures are drawn here and serve as the reference.
  ContentResources drawn(ContentResources::baseRoots(), baseClipsDir());
  for (const char* path : {"Sprites/ButtonGreen", "Sprites/PopupPanel", "Sprites/Finish/Disc", "Sprites/PlayIcon"}) {
    SCOPED_TRACE(path);
    const ImageData* fromBuild = shipped.loadSprite(path)->picture();
    const ImageData* here = drawn.loadSprite(path)->picture();
    ASSERT_TRUE(fromBuild && here);
    EXPECT_EQ(fromBuild->rgba, here->rgba);
  }
  EXPECT_EQ(Font::load(Font::standardFile(), cache.get())->atlas().rgba, Font::load(Font::standardFile())->atlas().rgba);
  // A stale or missing shipped entry would have been drawn and kept, creating this folder. Its
  // absence shows that the four sprites and the atlas came from the build.
  EXPECT_FALSE(std::filesystem::exists(scratch.root() / "own")) << "nothing had to be drawn, so nothing was written";
}

TEST(SpritesMadeInCode, AreDrawnByRenderAndOtherwisePlain) {
  Sprite plain;
  // Unlike a sprite from content, one made in code is not set to draw on first use, so picture()
  // has nothing to give before render().
  EXPECT_EQ(plain.picture(), nullptr) << "never rendered: a plain rectangle of its colour";
  plain.render();
  ASSERT_NE(plain.picture(), nullptr);
  EXPECT_EQ(plain.picture()->rgba.size(), 64u * 64 * 4);
}

// A renderer keeps textures by an image's address across scenes: a sprite made where a freed one
// lived, or drawn again, must not carry a version an earlier picture had.
TEST(SpritesMadeInCode, EveryPictureTheyDrawHasAVersionNoImageHadBefore) {
  std::vector<uint64_t> seen;
  // Each sprite is freed before the next is made, so the next may get the same address. Versions
  // counted per object would then repeat. The unrendered image's version is collected as well.
  for (int i = 0; i < 3; ++i) {
    auto sprite = std::make_unique<Sprite>();
    seen.push_back(sprite->image.version);
    sprite->render();
    seen.push_back(sprite->image.version);
    sprite->color = Color{0, 1, 0, 1};
    sprite->render();
    seen.push_back(sprite->image.version);
  }
  seen.push_back(Font::load(Font::standardFile())->atlas().version);
  std::vector<uint64_t> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  // After sorting, equal versions stand side by side, so finding no equal neighbours proves all
  // ten distinct.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a version was handed out twice";
}

// The standard font's atlas, baked or taken from a cache.
class CachedFontAtlas : public ::testing::Test {
 protected:
  std::vector<uint8_t> atlasOfANewRun(const DiskCache* cache) { return Font::load(Font::standardFile(), cache)->atlas().rgba; }
  TempContent folder;
  DiskCache cache{folder.root() / "cache"};
  // Baked without a cache, as the reference for the tests. The helper uses no members, so calling
  // it while the fixture is still being built is fine.
  const std::vector<uint8_t> baked = atlasOfANewRun(nullptr);
};

TEST_F(CachedFontAtlas, IsTheBakedAtlasWhetherKeptTakenOrDamaged) {
  ASSERT_FALSE(baked.empty());
  EXPECT_EQ(atlasOfANewRun(&cache), baked) << "miss";
  const std::filesystem::path file = cache.fileFor("font atlas");
  const ino_t kept = inodeOf(file);
  // Without this, a cache that never wrote would give 0 both times and pass the comparison of
  // inodes below.
  ASSERT_NE(kept, 0u);
  EXPECT_EQ(atlasOfANewRun(&cache), baked) << "hit";
  EXPECT_EQ(inodeOf(file), kept);
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    std::string bytes = readFile(file);
    damage.apply(bytes);
    writeFile(file, bytes);
    EXPECT_EQ(atlasOfANewRun(&cache), baked);
  }
}

TEST_F(CachedFontAtlas, LaysOutTheSameGlyphsFromTheCache) {
  // Fills the cache, so that the cached load below is a hit.
  atlasOfANewRun(&cache);
  std::vector<GlyphQuad> fresh, kept;
  const float freshWidth = Font::load(Font::standardFile())->layout("Level 20 €", 40, fresh);
  const float keptWidth = Font::load(Font::standardFile(), &cache)->layout("Level 20 €", 40, kept);
  EXPECT_EQ(keptWidth, freshWidth);
  // Stops on different counts, since the loop indexes both lists. Positions and widths are
  // compared exactly: the same font and text must give the same floats.
  ASSERT_EQ(kept.size(), fresh.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].p0, fresh[i].p0);
    EXPECT_EQ(kept[i].uv1, fresh[i].uv1);
  }
}

}  // namespace
}  // namespace bd::testing
