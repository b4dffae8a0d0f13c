// Resources by path other than templates: materials, sprites, clips, scenes, texts, and the rule
// that no path leaves a content root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_fixture.h"
#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/render/rendering.h"
#include "platform/ui/ui.h"

namespace bd::testing {
namespace {

using ::testing::HasSubstr;

TEST(ResourcePaths, RefusesPathsThatCouldLeaveTheRoot) {
  // "Levels/./x" and "Levels//x" would still lie inside the root, yet they are refused: a "." or
  // empty segment is an error wherever it stands, as are a drive letter, a backslash and a
  // trailing slash.
  for (const char* bad : {"", "/etc/passwd", "C:/x", "..", "../x", "Levels/../../x", "Levels/./x", "Levels//x", "Levels\\x", "Levels/"})
    EXPECT_THROW(checkResourcePath(bad), ContentError) << bad;
  // "a..b/c" passes because ".." is refused only as a whole segment, so a search of the path for
  // two dots would be too strict.
  for (const char* good : {"Levels/Level 7", "Levels/Mats/Sunset7", "Scenes", "a..b/c"}) EXPECT_NO_THROW(checkResourcePath(good)) << good;
}

TEST(Materials, ReadShaderColoursAndFloats) {
  TempContent content;
  content.write("Levels/Mats/Sunset7.json",
                R"({"material": {"shader": "Sky", "color": "#336699cc", "colorBottom": [1, 0.5, 0], "floats": {"_Fill": 0.25}}})");
  auto resources = content.resources();
  MaterialPtr m = resources->loadMaterial("Levels/Mats/Sunset7");
  EXPECT_EQ(m->name, "Levels/Mats/Sunset7");
  EXPECT_EQ(m->shader, ShaderKind::Sky);
  // Two hex digits make a channel, the last pair being alpha: 0x33 is 51, so red is 51 / 255 =
  // 0.2, and cc gives an alpha of 204 / 255 = 0.8.
  EXPECT_EQ(m->color, (Color{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xcc / 255.0f}));
  // An array of three numbers gives no alpha, which then becomes 1, so the colour is opaque.
  EXPECT_EQ(m->colorBottom, (Color{1, 0.5f, 0, 1}));
  EXPECT_FLOAT_EQ(m->getFloat("_Fill"), 0.25f);
  // Shared: every user of the path sees the same material and its changes.
  EXPECT_EQ(resources->loadMaterial("Levels/Mats/Sunset7"), m);
}

TEST(Materials, BadKeysNameFileAndLine) {
  TempContent content;
  // The newline puts the shader key on the second line of the file, which is the 2 in the
  // "M.json:2" expected below.
  content.write("M.json", "{\"material\": {\n\"shader\": \"Glass\"}}");
  content.write("N.json", "{\"material\": {\"floats\": {\"_Fill\": \"full\"}}}");
  auto resources = content.resources();
  EXPECT_THROW(
      try { resources->loadMaterial("M"); } catch (const ContentError& e) {
        EXPECT_THAT(e.what(), HasSubstr("M.json:2: material key \"shader\": \"Glass\" is not one of Lit, Unlit, Sky, Gauge"));
        // Thrown on so that EXPECT_THROW sees it: if the exception ended here, the statement would
        // count as one that threw nothing.
        throw;
      },
      ContentError);
  EXPECT_THROW(resources->loadMaterial("N"), ContentError);
}

// Pixel samples of drawn sprites: a point, whether it is covered, and the colour it shows.
struct SpriteSample {
  const char* description;
  // Counted from the top left with y growing downwards: the triangle that points up has its apex
  // sampled at y = 1 and a base corner at y = 38.
  int x, y;
  bool covered;
  Color color;  // checked when covered
};
struct SpriteCase {
  // Becomes the end of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* name;
  const char* json;
  std::vector<SpriteSample> samples;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its output; without it
// the parameter would be shown as raw bytes.
void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};

// The points follow from each shape's measures. The rounded corner's centre is (10, 10), about 14
// from (0, 0) and so beyond the radius of 10. On the circle, (20, 1) is about 19 from the centre,
// inside the outline that runs from 16 to 20. The ring's band runs from 14 to 20, so (20, 2), at
// about 18, is covered. A rotation of 90 turns clockwise and takes the apex to the right.
const SpriteCase kSpriteCases[] = {
    {"Rect", R"({"sprite": {"shape": "rect", "size": [20, 10], "color": "#ff0000"}})",
     {{"corner", 0, 0, true, kRed}, {"far corner", 19, 9, true, kRed}}},
    {"RoundRect", R"({"sprite": {"shape": "roundRect", "size": [40, 40], "radius": 10, "color": "#ff0000"}})",
     {{"rounded corner", 0, 0, false, {}}, {"edge middle", 20, 0, true, kRed}, {"centre", 20, 20, true, kRed}}},
    {"Circle", R"({"sprite": {"shape": "circle", "size": [40, 40], "color": "#ff0000", "outline": {"color": "#ffffff", "width": 4}}})",
     {{"corner", 1, 1, false, {}}, {"centre", 20, 20, true, kRed}, {"just inside the edge", 20, 1, true, kWhite}}},
    {"Ring", R"({"sprite": {"shape": "ring", "size": [40, 40], "thickness": 6, "color": "#ff0000"}})",
     {{"hole", 20, 20, false, {}}, {"band", 20, 2, true, kRed}, {"corner", 0, 0, false, {}}}},
    {"TrianglePointingUp", R"({"sprite": {"shape": "triangle", "size": [40, 40], "color": "#ff0000"}})",
     {{"top left", 2, 2, false, {}}, {"bottom left", 1, 38, true, kRed}, {"apex", 20, 1, true, kRed}}},
    {"TriangleTurnedRight", R"({"sprite": {"shape": "triangle", "size": [40, 40], "rotation": 90, "color": "#ff0000"}})",
     {{"bottom right", 38, 38, false, {}}, {"top left", 1, 1, true, kRed}, {"tip", 38, 20, true, kRed}}},
};

class Sprites : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(Sprites, DrawTheirShapeIntoPixels) {
  TempContent content;
  content.write("Sprites/S.json", GetParam().json);
  // The resources are a temporary destroyed at the end of this statement, so the sprite and its
  // picture must outlive them.
  SpritePtr sprite = content.resources()->loadSprite("Sprites/S");
  ASSERT_NE(sprite->picture(), nullptr);
  const ImageData& image = *sprite->picture();
  // Ends the test on a wrong size, since the samples below index straight into the bytes.
  ASSERT_EQ(image.rgba.size(), static_cast<size_t>(image.width * image.height * 4));
  for (const SpriteSample& s : GetParam().samples) {
    // Rows are stored from the top, four bytes a pixel: in the 20 by 10 rect the far corner (19,
    // 9) is pixel 9 * 20 + 19 = 199, which starts at byte 796 of 800.
    const uint8_t* px = &image.rgba[(static_cast<size_t>(s.y) * image.width + s.x) * 4];
    EXPECT_EQ(px[3] > 128, s.covered) << s.description << " alpha " << int(px[3]);
    // A clear pixel's colour is not compared; its sample leaves the colour as {}.
    if (!s.covered) continue;
    EXPECT_NEAR(px[0], s.color.r * 255, 2) << s.description;
    EXPECT_NEAR(px[1], s.color.g * 255, 2) << s.description;
    EXPECT_NEAR(px[2], s.color.b * 255, 2) << s.description;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Sprites, ::testing::ValuesIn(kSpriteCases),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

TEST(SpriteFiles, ABadDescriptionIsAnErrorAndAMissingOneNamesBothKinds) {
  TempContent content;
  content.write("Sprites/Big.json", "{\"sprite\": {\"shape\": \"rect\",\n \"size\": [0, 10]}}");
  auto resources = content.resources();
  try {
    resources->loadSprite("Sprites/Big");
    // Reached only when nothing was thrown; without it a load that succeeds would pass unnoticed.
    ADD_FAILURE() << "a sprite of no width loaded";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Big.json:2: sprite key \"size\""));
  }
  try {
    resources->loadSprite("Sprites/None");
    ADD_FAILURE() << "a missing sprite loaded";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Sprites/None.json or Sprites/None.png"));
  }
}

TEST(Clips, ComeFromAContentRootFirstThenTheSynthesisedClips) {
  TempContent content;
  content.writeWav("clips/Coinsnd.wav");
  content.writeWav("clips/Jump.wav");
  content.writeWav("Clips/Jump.wav");  // a designer's own take shadows the synthesised one
  content.write("clips/Broken.wav", "not a sound");
  auto resources = content.resources();
  // Asked for under "Clips/" but found in "clips/", the folder of synthesised clips, because the
  // content root has no take of its own.
  EXPECT_EQ(std::filesystem::path(resources->loadClip("Clips/Coinsnd")->file), content.root() / "clips/Coinsnd.wav");
  EXPECT_EQ(std::filesystem::path(resources->loadClip("Clips/Jump")->file), content.root() / "Clips/Jump.wav");
  EXPECT_EQ(resources->loadClip("Clips/Coinsnd"), resources->loadClip("Clips/Coinsnd"));
  EXPECT_THROW(resources->loadClip("Clips/Missing"), ContentError);
  EXPECT_THROW(resources->loadClip("Clips/Broken"), ContentError);
  EXPECT_THROW(resources->loadClip("Clips/../../secret"), ContentError);
}

// A clip is known by its first twelve bytes; what follows is the player's to read.
TEST(Clips, AreKnownByTheirHeaderAlone) {
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  // The length is given because the header holds zero bytes: built from the literal alone, the
  // string would stop after "RIFF" and one more byte, five instead of twelve.
  const std::string header("RIFF\x2c\0\0\0WAVE", 12);
  // "Header" and "Long" carry the same size field, though one file is 12 bytes long and the other
  // 100012, so that field must not be held against the real length. "Short" lacks just the final
  // E, and "NotWave" and "NotRiff" each have one wrong letter in a tag.
  const Case cases[] = {
      {"Header", header, true},
      {"Long", header + std::string(100000, 'x'), true},
      {"Short", header.substr(0, 11), false},
      {"Empty", "", false},
      {"NotWave", std::string("RIFF\x2c\0\0\0WAVX", 12), false},
      {"NotRiff", "RIFX" + header.substr(4), false},
  };
  TempContent content;
  for (const Case& c : cases) content.write("clips/" + std::string(c.name) + ".wav", c.bytes);
  auto resources = content.resources();
  for (const Case& c : cases) {
    const std::string path = "Clips/" + std::string(c.name);
    if (c.loads) {
      // The clip's name is the last part of its path, without "Clips/".
      EXPECT_EQ(resources->loadClip(path)->name, c.name);
      continue;
    }
    try {
      resources->loadClip(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string(c.name) + ".wav: not a WAV file"));
    }
  }
}

class Scenes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A scene's place in this list is its build index: Consent is 0 and Game is 1.
    content.write("Scenes.json", R"({"scenes": ["Scenes/Consent", "Scenes/Game"]})");
    content.write("Scenes/Consent.json", R"({"template": {"name": "Consent", "children": [{"name": "Popup"}]}})");
    content.write("Scenes/Game.json", R"({"template": {"name": "Game", "children": [{"name": "Manager"}]}})");
    resources = content.resources();
    engine.setResources(resources.get());
    engine.setSceneLoader(contentSceneLoader());
  }
  TempContent content;
  std::unique_ptr<ContentResources> resources;
  // Declared last and so destroyed first, while the resources it was given by bare pointer still
  // exist.
  Engine engine;
};

TEST_F(Scenes, LoadingABuildIndexInstantiatesItsScene) {
  EXPECT_EQ(resources->sceneTable(), (std::vector<std::string>{"Scenes/Consent", "Scenes/Game"}));
  engine.loadSceneNow(0);
  EXPECT_TRUE(engine.scene().find("Popup"));
  engine.loadSceneNow(1);
  // Loading a scene replaces the one before: Popup belongs to Consent and must be gone once Game
  // is in.
  EXPECT_FALSE(engine.scene().find("Popup"));
  EXPECT_TRUE(engine.scene().find("Manager"));
}

TEST_F(Scenes, AnUnknownBuildIndexIsOneLogLineAndAnEmptyScene) {
  // Asked directly, the resources throw for 2, the first index past the table of two; through the
  // engine a bad index must end in a log line, with no exception reaching the caller.
  EXPECT_THROW(resources->loadScene(2), ContentError);
  LogCapture log;
  engine.loadSceneNow(5);
  EXPECT_TRUE(log.contains("no scene at build index 5"));
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST(Texts, AreFoundLikeEveryOtherResource) {
  TempContent content;
  content.write("Animators/Runner.json", "{\"animator\": {}}");
  auto resources = content.resources();
  EXPECT_EQ(resources->loadText("Animators/Runner", ".json"), "{\"animator\": {}}");
  // This failed load also sets up the last check of the test, which shows that a miss is not
  // remembered.
  EXPECT_THROW(resources->loadText("Animators/None", ".json"), ContentError);
  EXPECT_THROW(resources->loadText("../Runner", ".json"), ContentError);
  // Kept after the first read, as every resource is: each animator of a level asks for its file.
  content.write("Animators/Runner.json", "{\"animator\": {\"changed\": true}}");
  EXPECT_EQ(resources->loadText("Animators/Runner", ".json"), "{\"animator\": {}}");
  // New resources read the changed file, so the kept text belongs to one ContentResources and is
  // not shared between them.
  EXPECT_EQ(content.resources()->loadText("Animators/Runner", ".json"), "{\"animator\": {\"changed\": true}}");
  content.write("Animators/None.json", "{}");
  EXPECT_EQ(resources->loadText("Animators/None", ".json"), "{}") << "a text that was missing is looked for again";
}

}  // namespace
}  // namespace bd::testing
