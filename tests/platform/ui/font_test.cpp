// The game's font: finding the file, refusing bad ones, and laying out UTF-8 text from the atlas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/ui/src/font.h"
#include "platform/content/resources.h"
#include "platform/content/src/content_dirs.h"

namespace bd {
namespace {

// Sets BD_FONT for one test and puts back what was there.
class ScopedFontVariable {
 public:
  explicit ScopedFontVariable(const std::string& value) {
    // The value is copied at once, as setenv may invalidate the pointer getenv returned. An empty
    // optional means the variable was not set, which differs from being set to nothing.
    if (const char* v = std::getenv("BD_FONT")) before_ = v;
    setenv("BD_FONT", value.c_str(), 1);
  }
  ~ScopedFontVariable() {
    if (before_) setenv("BD_FONT", before_->c_str(), 1);
    else unsetenv("BD_FONT");
  }

 private:
  std::optional<std::string> before_;
};

// Returns a fixed text when nothing is thrown, so a search for a file name in it fails and prints
// that text. Exceptions of other types pass through.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "(no ContentError)";
}

// The quads go to the caller's vector if one is given, otherwise to a local one that is dropped.
float widthOf(const Font& font, std::string_view text, float size, std::vector<GlyphQuad>* glyphs = nullptr) {
  std::vector<GlyphQuad> local;
  return font.layout(text, size, glyphs ? *glyphs : local);
}

TEST(FontFile, FoundBySearchOrChosenWithTheVariable) {
  const std::string found = Font::standardFile();
  EXPECT_NE(found.find("DejaVuSans"), std::string::npos) << found;
  {
    ScopedFontVariable chosen(found);
    EXPECT_EQ(Font::standardFile(), found);
  }
  // The first override has ended with its scope, so the two never overlap. A bad path must give an
  // error naming both variable and file, not a quiet return to the search.
  ScopedFontVariable missing("no/such/font.ttf");
  const std::string message = messageOf([] { Font::standardFile(); });
  EXPECT_NE(message.find("BD_FONT"), std::string::npos) << message;
  EXPECT_NE(message.find("no/such/font.ttf"), std::string::npos) << message;
}

TEST(FontFile, TheShippedFontComesBeforeTheSystemFolders) {
  const auto shipped = baseContentDir() / "Fonts" / "DejaVuSans-Bold.ttf";
  // Holds only while BD_FONT is unset in the environment, since a font chosen there would be taken
  // instead.
  EXPECT_EQ(Font::standardFile(), shipped.string());
  const auto content = baseContentDir();
  // The content folder is pointed at one without the shipped font, while the clips folder is
  // passed back unchanged. The setting outlives this test, so it is restored before the results
  // are checked.
  relocateBaseDirs(::testing::TempDir(), baseClipsDir());
  const std::string fallback = Font::standardFile();
  relocateBaseDirs(content, baseClipsDir());
  EXPECT_NE(fallback, shipped.string());
  EXPECT_NE(fallback.find("DejaVuSans"), std::string::npos) << fallback;
}

TEST(FontFile, UnreadableOrForeignFilesAreContentErrorsNamingThem) {
  const auto dir = std::filesystem::path(::testing::TempDir());
  std::ofstream(dir / "tiny.ttf") << "ttf";
  std::ofstream(dir / "text.ttf") << std::string(4096, 'x');
  // Three different failures: no file at all, one of three bytes that is too short for a font
  // header, and one of 4096 bytes whose content is no font.
  for (const std::string& file : {(dir / "absent.ttf").string(), (dir / "tiny.ttf").string(), (dir / "text.ttf").string()}) {
    const std::string message = messageOf([&] { Font::load(file); });
    EXPECT_NE(message.find(file), std::string::npos) << message;
  }
}

class StandardFont : public ::testing::Test {
 protected:
  const Font& font = Font::standard();
};

TEST_F(StandardFont, LayoutScalesWithTheSizeAndKeepsGlyphsInTheAtlas) {
  std::vector<GlyphQuad> small, large;
  const float w40 = widthOf(font, "Bullion x20", 40, &small);
  const float w120 = widthOf(font, "Bullion x20", 120, &large);
  EXPECT_GT(w40, 100);
  EXPECT_NEAR(w120, 3 * w40, 0.5f);
  // "Bullion" has 7 letters and "x20" has 3, so 10 quads for 11 characters.
  ASSERT_EQ(small.size(), 10u) << "a quad for each letter but the space";
  ASSERT_EQ(large.size(), small.size());
  // Scaling by 3 also triples any rounding in the small layout: one pixel there counts as three
  // here, hence a wider margin than for the text width.
  EXPECT_NEAR(large[4].p1.x, 3 * small[4].p1.x, 3.0f) << "ink edges round to whole pixels of their bake";
  EXPECT_NEAR(font.lineHeight(120), 3 * font.lineHeight(40), 0.01f);
  for (const GlyphQuad& g : large) {
    EXPECT_LT(g.p0.x, g.p1.x);
    EXPECT_GE(g.p0.y, 0) << "nothing above the line top";
    EXPECT_LE(g.p1.y, font.lineHeight(120));
    for (float uv : {g.uv0.x, g.uv0.y, g.uv1.x, g.uv1.y}) EXPECT_TRUE(uv >= 0 && uv <= 1) << uv;
  }
  // Pen positions only move forward, and a letter's ink sits where its atlas cell has coverage.
  for (size_t i = 1; i < large.size(); ++i) EXPECT_GT(large[i].p0.x, large[i - 1].p0.x);
  const ImageData& atlas = font.atlas();
  const GlyphQuad& b = large[0];
  // Texture coordinates run from 0 to 1, so multiplying by the atlas size gives texels. The loop
  // walks down the middle column of the first letter's cell and counts texels with alpha, the
  // fourth byte of each, above 128.
  const int cx = static_cast<int>((b.uv0.x + b.uv1.x) * 0.5f * atlas.width), cy = static_cast<int>((b.uv0.y + b.uv1.y) * 0.5f * atlas.height);
  int covered = 0;
  for (int y = static_cast<int>(b.uv0.y * atlas.height); y < static_cast<int>(b.uv1.y * atlas.height); ++y)
    covered += atlas.rgba[(static_cast<size_t>(y) * atlas.width + cx) * 4 + 3] > 128;
  EXPECT_GT(covered, 10) << "the stem of the B at column " << cx << " around row " << cy;
}

TEST_F(StandardFont, Utf8TextAndLettersItDoesNotHave) {
  std::vector<GlyphQuad> glyphs;
  widthOf(font, "é€", 60, &glyphs);
  // Five bytes give two quads, so the text is split by letters and not by bytes.
  EXPECT_EQ(glyphs.size(), 2u) << "two-byte and three-byte letters";
  struct Case {
    const char* what;
    std::string text;
  };
  const float question = widthOf(font, "?", 60);
  // Each of these must measure as wide as one question mark. The last is the euro sign without its
  // third byte.
  const Case fallbacks[] = {{"a letter outside the baked set", "\xe4\xb8\xad"}, {"a stray continuation byte", "\x80"},
                            {"a sequence cut short", "\xe2\x82"}};
  for (const Case& c : fallbacks) EXPECT_FLOAT_EQ(widthOf(font, c.text, 60), question) << c.what;
  // The literal is split in two because A is a hex digit and would otherwise be read as part of
  // the \x82 escape.
  EXPECT_FLOAT_EQ(widthOf(font, "\xe2\x82" "A", 60), widthOf(font, "?A", 60)) << "a cut sequence does not eat the next letter";
  EXPECT_FLOAT_EQ(widthOf(font, "", 60), 0);
}

}  // namespace
}  // namespace bd
