// The renderer and the windowed app on a real GL context (SDL_VIDEODRIVER=offscreen gives one on
// Mesa with no display): the showcase scene's pixels, camera and material rules on a scene built
// in code, and the app's pause, screenshots and end of run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "platform/bindings/gl/gl_renderer.h"
#include "platform/bindings/gl/png_file.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/sdl/sdl_app.h"
#include "platform/bindings/sdl/sdl_window.h"
#include "platform/content/src/content_loader.h"
#include "platform/content/src/disk_cache.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/ui/src/ui_input.h"

// Mesa's software GL driver keeps a few blocks of its worker threads past shutdown, with stacks
// that cannot be unwound: leak checks are off for this program alone (memory errors still count).
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace bd {
namespace {

constexpr int kWidth = 270, kHeight = 480;

struct Rgb {
  int r, g, b;
};
Rgb pixel(const ImageData& image, int x, int y) {
  const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}
int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
// How many pixels of the two images differ noticeably inside a box of the first.
int changedPixels(const ImageData& a, const ImageData& b, int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = kHeight) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += distance(pixel(a, x, y), pixel(b, x, y)) > 12;
  return n;
}
int distinctColours(const ImageData& image, int x0, int y0, int x1, int y1) {
  std::vector<int> seen;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb c = pixel(image, x, y);
      const int key = (c.r / 16) << 8 | (c.g / 16) << 4 | (c.b / 16);
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
    }
  return static_cast<int>(seen.size());
}

class RenderGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window = new SdlWindow(WindowOptions{kWidth, kHeight, "render test", false}); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }

  RenderGl() {
    int w = 0, h = 0;
    window->drawableSize(w, h);
    renderer.setViewport(w, h);
  }

  ImageData draw() {
    engine.render();
    return renderer.readPixels();
  }

  static MaterialPtr material(ShaderKind shader, Color color) {
    auto m = std::make_shared<Material>();
    m->shader = shader;
    m->color = color;
    return m;
  }
  GameObject& camera(Vec3 position, Vec3 euler = Vec3(0)) {
    GameObject& o = engine.scene().createObject("Main Camera");
    o.setTag("MainCamera");
    o.transform().setPosition(position);
    o.transform().setEulerAngles(euler);
    o.addComponent<Camera>();
    return o;
  }
  MeshRenderer& mesh(MaterialPtr m, MeshShape shape, Vec3 position, Vec3 size = Vec3(1)) {
    GameObject& o = engine.scene().createObject("Mesh");
    o.transform().setPosition(position);
    auto& r = o.addComponent<MeshRenderer>();
    r.material = std::move(m);
    r.shape = shape;
    r.size = size;
    return r;
  }

  static SdlWindow* window;
  Engine engine;
  GlRenderer& renderer = engine.addModule<GlRenderer>();
};
SdlWindow* RenderGl::window = nullptr;

TEST_F(RenderGl, ShowcaseShowsItsSkyTrackFogGaugeAndInterface) {
  ContentResources content(ContentResources::baseRoots(), baseClipsDir());
  engine.setResources(&content);
  engine.addModule<UiInput>();
  engine.scene().instantiate(*content.loadTemplate("Scenes/Showcase"));
  for (int i = 0; i < 3; ++i) engine.runFrame(1.0f / 60);
  const ImageData shot = draw();
  const auto file = std::filesystem::path(BD_BINARY_DIR) / "render_showcase.png";
  writePng(shot, file.string());
  EXPECT_TRUE(std::filesystem::file_size(file) > 1000);

  const Rgb skyTop = pixel(shot, kWidth / 2, 2);
  const Rgb track = pixel(shot, kWidth / 2, kHeight * 7 / 10);  // the road just ahead of the runner's feet
  EXPECT_GT(distance(skyTop, track), 100) << "sky " << skyTop.r << "," << skyTop.g << "," << skyTop.b;
  EXPECT_GT(skyTop.b, skyTop.r + 60) << "the top of the sky is its upper (blue) colour";
  const Rgb skyLow = pixel(shot, 2, kHeight * 17 / 100);
  EXPECT_GT(distance(skyTop, skyLow), 30) << "the sky is a gradient";
  // Text on the title and on the button: letters over their background.
  EXPECT_GT(distinctColours(shot, 20, 20, kWidth - 20, 70), 3);
  EXPECT_GT(distinctColours(shot, kWidth / 2, kHeight * 81 / 100, kWidth - 20, kHeight * 91 / 100), 3);
  EXPECT_LT(renderer.stats().drawCalls, 30) << "a few batches, not one call per object";
  EXPECT_GT(renderer.stats().textQuads, 0u);

  // The fog hides the far track; without it the far end shows.
  auto* look = engine.scene().findObjectOfType<SceneRenderSettings>();
  ASSERT_NE(look, nullptr);
  look->toggleFog();
  const ImageData clear = draw();
  EXPECT_GT(changedPixels(shot, clear, 0, kHeight / 6, kWidth, kHeight / 3), 200);

  // The gauge reads "_Fill": empty and full look different where the gauge stands and nowhere else.
  MaterialPtr gauge = content.loadMaterial("Materials/PowerGauge");
  gauge->setFloat("_Fill", 0.0f);
  const ImageData empty = draw();
  gauge->setFloat("_Fill", 1.0f);
  const ImageData full = draw();
  const int gaugePixels = changedPixels(empty, full);
  EXPECT_GT(gaugePixels, 20);
  EXPECT_EQ(gaugePixels, changedPixels(empty, full, kWidth / 2, kHeight / 3, kWidth, kHeight * 2 / 3));

  // Reversed, the bar shows how far "_Fill" has come down: empty at 1, as full as before at 0.
  gauge->setFloat("_Reversed", 1.0f);
  gauge->setFloat("_Fill", 1.0f);
  EXPECT_EQ(changedPixels(empty, draw()), 0);
  gauge->setFloat("_Fill", 0.0f);
  const ImageData progressed = draw();
  EXPECT_NEAR(changedPixels(empty, progressed), gaugePixels, gaugePixels / 10);
  EXPECT_EQ(changedPixels(empty, progressed), changedPixels(empty, progressed, kWidth / 2, kHeight / 3, kWidth, kHeight * 2 / 3));
}

// The three programs' kept binaries: loaded when the driver takes them, compiled anew when not.
class ProgramBinaries : public RenderGl {
 protected:
  // A frame that runs every program: sky, a lit and an unlit mesh, and a UI quad.
  ImageData drawnBy(const DiskCache* cache) {
    Engine e;
    GlRenderer& r = e.addModule<GlRenderer>(cache);
    int w = 0, h = 0;
    window->drawableSize(w, h);
    r.setViewport(w, h);
    GameObject& cam = e.scene().createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    e.renderSettings().skyMaterial = material(ShaderKind::Sky, {0.2f, 0.4f, 0.9f, 1});
    for (auto [shader, x] : {std::pair{ShaderKind::Lit, -1.0f}, std::pair{ShaderKind::Unlit, 1.0f}}) {
      GameObject& o = e.scene().createObject("Mesh");
      o.transform().setPosition(Vec3(x, 0, 5));
      auto& m = o.addComponent<MeshRenderer>();
      m.material = material(shader, {1, 0.5f, 0, 1});
      m.shape = MeshShape::Box;
    }
    GameObject& canvas = e.scene().createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& panel = e.scene().createObject("Panel");
    panel.transform().setParent(&canvas.transform(), false);
    panel.addComponent<UiRect>().size = Vec3(400, 300, 0);
    panel.addComponent<Image>().color = Color{0, 1, 0, 1};
    e.render();
    return r.readPixels();
  }
  static ino_t inodeOf(const std::filesystem::path& file) {
    struct stat s {};
    return ::stat(file.c_str(), &s) == 0 ? s.st_ino : 0;
  }
  static bool driverKeepsBinaries() {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
  }
  // A folder per test: ctest runs the tests of this fixture side by side.
  const std::filesystem::path folder = std::filesystem::path(BD_BINARY_DIR) /
                                       (std::string("program-binaries-") +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::remove_all(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(ProgramBinaries, AreKeptThenLoadedAndDrawTheSame) {
  const DiskCache cache(folder);
  const ImageData compiled = drawnBy(nullptr);
  EXPECT_EQ(pixel(compiled, kWidth / 2, kHeight / 2).g, 255) << "the UI panel";
  EXPECT_GE(distinctColours(compiled, 0, 0, kWidth, kHeight), 3) << "sky, meshes and panel";
  EXPECT_EQ(drawnBy(&cache).rgba, compiled.rgba) << "linked and kept";
  if (!driverKeepsBinaries()) {
    EXPECT_FALSE(std::filesystem::exists(folder)) << "a driver with no binary formats: nothing kept";
    return;
  }
  const std::filesystem::path mesh = cache.fileFor("program mesh");
  for (const char* program : {"program mesh", "program sky", "program quad"})
    EXPECT_TRUE(std::filesystem::is_regular_file(cache.fileFor(program))) << program;
  const ino_t kept = inodeOf(mesh);
  EXPECT_EQ(drawnBy(&cache).rgba, compiled.rgba) << "loaded from the binaries";
  EXPECT_EQ(inodeOf(mesh), kept) << "a loaded binary is not written again";
}

TEST_F(ProgramBinaries, ABinaryTheDriverRefusesIsCompiledAnewAndReplaced) {
  if (!driverKeepsBinaries()) GTEST_SKIP() << "the driver keeps no program binaries";
  const DiskCache cache(folder);
  const ImageData compiled = drawnBy(nullptr);
  drawnBy(&cache);
  const uint64_t key = GlProgram::binaryKey(shaders::meshVertex, shaders::meshFragment);
  std::vector<uint8_t> good;
  ASSERT_TRUE(cache.read("program mesh", key, good));
  // Whole as a cache entry (its checksum holds), but no binary the driver can load.
  std::vector<uint8_t> refused(good.size(), 0xab);
  cache.write("program mesh", key, refused.data(), refused.size());
  EXPECT_EQ(drawnBy(&cache).rgba, compiled.rgba);
  std::vector<uint8_t> replaced;
  ASSERT_TRUE(cache.read("program mesh", key, replaced));
  EXPECT_NE(replaced, refused);
  EXPECT_EQ(drawnBy(&cache).rgba, compiled.rgba) << "the replaced binary loads";
}

// Three popups of the same large picture: one shown before any of it was uploaded, one after part
// of its upload was done in the frames before, one after all of it. Each row of the picture
// differs, so a strip left out or put in the wrong place shows.
TEST_F(RenderGl, APopupReadiedAheadShowsWithNoUploadAndLooksAsOneShownAtOnce) {
  GameObject& canvas = engine.scene().createObject("Canvas");
  canvas.addComponent<Canvas>();
  auto picture = [] {
    auto s = std::make_shared<Sprite>();
    s->shape = Sprite::Shape::Picture;
    s->width = s->image.width = 600;
    s->height = s->image.height = 900;
    s->image.rgba.resize(600u * 900 * 4);
    for (size_t y = 0; y < 900; ++y)
      for (size_t x = 0; x < 600; ++x) {
        uint8_t* p = &s->image.rgba[(y * 600 + x) * 4];
        p[0] = static_cast<uint8_t>(y % 251);
        p[1] = static_cast<uint8_t>(y * 7 / 3);
        p[2] = static_cast<uint8_t>(x % 256);
        p[3] = 255;
      }
    return s;
  };
  GameObject* popups[3];
  for (GameObject*& popup : popups) {
    popup = &engine.scene().createObject("Popup", &canvas.transform());
    popup->addComponent<UiRect>().size = Vec3(1000, 1500, 0);
    popup->addComponent<Image>().sprite = picture();
    popup->setActive(false);
  }
  auto show = [&](GameObject& popup) {
    popup.setActive(true);
    ImageData shot = draw();
    popup.setActive(false);
    return shot;
  };
  const ImageData none = draw();  // shows nothing new: the first popup's upload begins
  EXPECT_FALSE(renderer.stats().uiFirstShows);
  const ImageData atOnce = show(*popups[2]);
  EXPECT_TRUE(renderer.stats().uiFirstShows) << "not readied yet: uploaded as it shows";
  EXPECT_GT(changedPixels(none, atOnce), kWidth * kHeight / 2);
  const ImageData halfway = show(*popups[0]);
  EXPECT_TRUE(renderer.stats().uiFirstShows) << "the rest of its upload";
  EXPECT_EQ(halfway.rgba, atOnce.rgba);
  for (int i = 0; i < 20; ++i) draw();
  const ImageData readied = show(*popups[1]);
  EXPECT_FALSE(renderer.stats().uiFirstShows) << "its texture went up in the frames before";
  EXPECT_EQ(readied.rgba, atOnce.rgba);
}

TEST_F(RenderGl, CameraLooksAlongItsForwardThroughItsParentAndUnlitShowsTheMaterialColour) {
  GameObject& cam = camera(Vec3(0, 0, 0));
  mesh(material(ShaderKind::Unlit, {1, 0, 0, 1}), MeshShape::Box, Vec3(0, 0, 5));
  mesh(material(ShaderKind::Unlit, {0, 0, 1, 1}), MeshShape::Box, Vec3(0, 0, -5));
  mesh(material(ShaderKind::Unlit, {0, 1, 0, 1}), MeshShape::Sphere, Vec3(1, 0, 5), Vec3(0.5f));  // to the right
  ImageData shot = draw();
  const Rgb centre = pixel(shot, kWidth / 2, kHeight / 2);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.g, 0);
  EXPECT_EQ(centre.b, 0);
  // The sphere's centre, 1 to the right at 5 ahead, through a 60 degree vertical view.
  const double ndcX = (1.0 / 5) / (std::tan(glm::radians(30.0)) * kWidth / kHeight);
  const Rgb right = pixel(shot, static_cast<int>(kWidth / 2 * (1 + ndcX)), kHeight / 2);
  EXPECT_EQ(right.g, 255) << "+X is to the right on screen";

  // Turned round by its parent, the camera sees the box behind it.
  GameObject& holder = engine.scene().createObject("Holder");
  cam.transform().setParent(&holder.transform(), true);
  holder.transform().setEulerAngles(Vec3(0, 180, 0));
  shot = draw();
  EXPECT_EQ(pixel(shot, kWidth / 2, kHeight / 2).b, 255);
  EXPECT_EQ(pixel(shot, kWidth / 2, kHeight / 2).r, 0);
}

TEST_F(RenderGl, RoadsShowOverWhatLiesAtTheirHeightAndAWiderRoadUnderOneShowsAtItsEdges) {
  camera(Vec3(0, 10, 0), Vec3(90, 0, 0));  // straight down, +Z up the screen
  GameObject& track = engine.scene().createObject("Track");
  auto& path = track.addComponent<LevelPath>();
  path.points = {{0, 0, -20}, {0, 0, 20}};
  path.rebuild();
  auto road = [&](Color c, float width, float height) {
    auto& r = engine.scene().createObject("Road").addComponent<MeshRenderer>();
    r.shape = MeshShape::Road;
    r.path = Ref<LevelPath>(&path);
    r.size = Vec3(width, 1, 1);
    r.offset = Vec3(0, height, 0);
    r.material = material(ShaderKind::Unlit, c);
  };
  road({0, 0, 1, 1}, 4, 0.025f);
  road({1, 0, 1, 1}, 5, 0.012f);  // its curb, half a metre on each side
  mesh(material(ShaderKind::Unlit, {1, 0, 0, 1}), MeshShape::Plane, Vec3(0), Vec3(40, 1, 40));
  // Drawn before the batches, the road still wins over a plane at its very height.
  mesh(material(ShaderKind::Unlit, {0, 1, 0, 1}), MeshShape::Plane, Vec3(0, 0.025f, 0), Vec3(1, 1, 1));
  const ImageData shot = draw();
  const float pxPerMetre = kHeight / 2 / (10 * std::tan(glm::radians(30.0f)));
  auto at = [&](float metres) { return pixel(shot, kWidth / 2 + static_cast<int>(metres * pxPerMetre), kHeight / 2); };
  EXPECT_EQ(at(0).b, 255);
  EXPECT_EQ(at(0).g, 0) << "the road, not the plane at its height";
  EXPECT_EQ(at(1.5f).b, 255);
  EXPECT_EQ(at(1.5f).r, 0);
  EXPECT_EQ(at(2.25f).r, 255);
  EXPECT_EQ(at(2.25f).b, 255) << "the curb shows beyond the road's edge";
  EXPECT_EQ(at(2.9f).r, 255);
  EXPECT_EQ(at(2.9f).b, 0) << "the ground beyond the curb";
}

TEST_F(RenderGl, LitFacesFollowTheLightAndFogTakesTheFarOnes) {
  camera(Vec3(0, 0, 0));
  engine.renderSettings().ambient = Color{0.2f, 0.2f, 0.2f, 1};
  engine.renderSettings().lightColor = Color{0.8f, 0.8f, 0.8f, 1};
  engine.renderSettings().lightDirection = Vec3(0, 0, 1);  // shining the way the camera looks
  mesh(material(ShaderKind::Lit, {1, 1, 1, 1}), MeshShape::Box, Vec3(0, 0, 4));
  ImageData shot = draw();
  EXPECT_GT(pixel(shot, kWidth / 2, kHeight / 2).r, 240) << "the face towards the camera takes the full light";

  engine.renderSettings().lightDirection = Vec3(0, 0, -1);  // from behind the box
  shot = draw();
  EXPECT_NEAR(pixel(shot, kWidth / 2, kHeight / 2).r, 51, 3) << "the face away from the light has only ambient";

  engine.renderSettings().fog = true;
  engine.renderSettings().fogColor = Color{0, 1, 0, 1};
  engine.renderSettings().fogStart = 1;
  engine.renderSettings().fogEnd = 2;  // the box face at 3.5 is past the end: all fog
  shot = draw();
  const Rgb fogged = pixel(shot, kWidth / 2, kHeight / 2);
  EXPECT_EQ(fogged.g, 255);
  EXPECT_EQ(fogged.r, 0);

  // A wall square to the view, halfway into the fog: as much fog at the edge of the view as at
  // its centre, since the fog goes by depth.
  mesh(material(ShaderKind::Lit, {1, 1, 1, 1}), MeshShape::Box, Vec3(0, 0, 3), Vec3(8, 8, 1));
  engine.renderSettings().fogStart = 2;
  engine.renderSettings().fogEnd = 3;
  shot = draw();
  for (const int x : {kWidth / 2, kWidth / 10}) {
    const Rgb half = pixel(shot, x, kHeight / 2);
    EXPECT_NEAR(half.r, 26, 3) << "x " << x;
    EXPECT_NEAR(half.g, 153, 3) << "x " << x;
  }
}

TEST_F(RenderGl, AppHoldsGameTimeAndSoundWhileMinimisedAndTakesItsScreenshots) {
  auto& audio = engine.addModule<HeadlessAudio>();
  camera(Vec3(0));
  const auto dir = std::filesystem::path(BD_BINARY_DIR) / "render_app_shots";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  AppRun run{true, 0.5, {{(dir / "late.png").string(), 0.25}, {(dir / "early.png").string(), 0.1}, {"/nonexistent/dir/x.png", 0.3}}};
  SdlApp app(engine, *window, renderer, run);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  ASSERT_TRUE(app.runFrame());
  const double before = engine.clock().time();
  // SDL hands over events pushed mid-frame on a later poll: give each change a few frames.
  auto runUntil = [&](bool paused) {
    for (int i = 0; i < 4 && app.paused() != paused; ++i) ASSERT_TRUE(app.runFrame());
  };
  SDL_Event minimise{};
  minimise.type = SDL_WINDOWEVENT;
  minimise.window.windowID = window->id();
  minimise.window.event = SDL_WINDOWEVENT_MINIMIZED;
  SDL_PushEvent(&minimise);
  runUntil(true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.runFrame());
  EXPECT_TRUE(app.paused());
  EXPECT_TRUE(audio.paused());
  EXPECT_EQ(engine.clock().time(), before);

  SDL_Event restore = minimise;
  restore.window.event = SDL_WINDOWEVENT_RESTORED;
  SDL_PushEvent(&restore);
  runUntil(false);
  EXPECT_FALSE(audio.paused());
  EXPECT_NEAR(engine.clock().time(), before + 1.0 / 60, 1e-6) << "fixed steps: one frame of game time";

  LogCapture log;
  int frames = 0;
  while (app.runFrame()) ASSERT_LT(++frames, 100);
  EXPECT_NEAR(engine.clock().time(), 0.5, 1.0 / 60);
  EXPECT_TRUE(std::filesystem::exists(dir / "early.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "late.png"));
  EXPECT_TRUE(log.contains("/nonexistent/dir/x.png")) << "a screenshot that cannot be written is named";
  EXPECT_EQ(app.exitCode(), 1);
}

}  // namespace
}  // namespace bd
