// What the renderer gathers every frame without GL (the main camera, the mesh batches, world
// texts, the UI's quads and the pictures of its hidden screens) allocates nothing once warm, also
// while meshes leave the view and come back and a batch goes empty for a frame.
#include <gtest/gtest.h>

#include <memory>

#include "platform/bindings/gl/overlay_geometry.h"
#include "platform/bindings/gl/render_list.h"
#include "platform/core/path.h"
#include "platform/engine.h"
#include "platform/ui/src/font.h"
#include "platform/ui/src/ui_input.h"
#include "platform/ui/src/ui_preparation.h"
#include "platform/ui/ui.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

MaterialPtr material(const char* name, float alpha = 1) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color.a = alpha;
  return m;
}

TEST(RenderSteadyFrame, GatheringWhatAFrameDrawsAllocatesNothing) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  Engine engine;
  engine.addModule<UiInput>();
  Scene& scene = engine.scene();
  GameObject& cam = scene.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.addComponent<Camera>();

  const MaterialPtr gold = material("Gold"), glass = material("Glass", 0.5f), hurdle = material("Hurdle");
  for (int i = 0; i < 200; ++i) {
    GameObject& o = scene.createObject("Piece");
    o.transform().setPosition(Vec3(static_cast<float>(i % 5) - 2, 0, static_cast<float>(i) - 100));  // half behind the camera
    auto& r = o.addComponent<MeshRenderer>();
    r.shape = i % 2 ? MeshShape::Box : MeshShape::Capsule;
    r.size = Vec3(0.5f, 1.5f, 0.5f);
    r.material = i % 7 == 0 ? glass : gold;
  }
  // A hurdle that swings in and out of the view: its batch is empty every other frame.
  GameObject& swinging = scene.createObject("Hurdle");
  auto& hurdleRenderer = swinging.addComponent<MeshRenderer>();
  hurdleRenderer.shape = MeshShape::Cylinder;
  hurdleRenderer.material = hurdle;
  GameObject& track = scene.createObject("Track");
  auto& path = track.addComponent<LevelPath>();
  path.points = {{0, 0, 0}, {0, 0, 50}, {10, 0, 100}};
  path.rebuild();
  auto& road = track.addComponent<MeshRenderer>();
  road.shape = MeshShape::Road;
  road.path = Ref<LevelPath>(&path);
  for (const char* label : {"+20", "-5"}) {
    GameObject& o = scene.createObject("Score");
    o.transform().setPosition(Vec3(0, 2, 10));
    o.addComponent<TextMesh>().text = label;
  }
  GameObject& canvas = scene.createObject("Canvas");
  canvas.addComponent<Canvas>();
  GameObject& bar = scene.createObject("Bar", &canvas.transform());
  bar.addComponent<UiRect>().size = Vec3(600, 80, 0);
  Image& fill = bar.addComponent<Image>();
  fill.fillMethod = Image::FillMethod::Radial360;
  fill.fillAmount = 0.6f;
  bar.addComponent<Text>().text = "LEVEL 20\n1,250";
  // A hidden popup, readied ahead, whose hierarchy changes every other frame.
  auto panel = std::make_shared<Sprite>();
  panel->render();
  GameObject& popup = scene.createObject("Popup", &canvas.transform());
  popup.setActive(false);
  popup.addComponent<Image>().sprite = panel;
  GameObject& note = scene.createObject("Note", &popup.transform());
  note.addComponent<Image>().sprite = panel;
  UiPreparation preparation;
  size_t readied = 0;

  RenderList list;
  Material fallback;
  QuadGeometry text, ui;
  UiDrawList uiList;
  std::vector<TextMesh*> texts;
  const Font* font = nullptr;
  try {
    font = &Font::standard();
  } catch (const ContentError&) {
  }
  size_t batches[2] = {0, 0}, uiQuads = 0;
  auto frame = [&](int i) {
    swinging.transform().setPosition(Vec3(0, 0, i % 2 ? 20.0f : -20.0f));
    Camera* camera = engine.mainCamera();
    ASSERT_NE(camera, nullptr);
    const CameraView view = cameraView(*camera, 9.0f / 16.0f);
    const Frustum frustum(view.viewProjection);
    list.build(scene, fallback, &frustum);
    batches[i % 2] = list.batches().size();
    text.clear();
    scene.findObjectsOfType<TextMesh>(texts);
    if (font)
      for (TextMesh* t : texts) appendWorldText(*t, *font, view, text);
    uiList.clear();
    buildUiDrawList(scene, Vec2(540, 960), uiList);
    ui.clear();
    appendUiQuads(uiList, ui);
    uiQuads = uiList.quads.size();
    note.setActive(i % 2 == 0);
    readied = preparation.ready(scene).size();
  };
  for (int i = 0; i < 4; ++i) frame(i);

  testing::AllocationCounter counter;
  for (int i = 0; i < 10; ++i) frame(i);
  EXPECT_EQ(counter.count(), 0);
  // The frames did their work: the hurdle's batch came and went, the rest stayed in view.
  EXPECT_EQ(batches[1], batches[0] + 1);
  EXPECT_EQ(list.roads().size(), 1u);
  EXPECT_LT(list.instanceCount(), 150u) << "the pieces behind the camera are left out";
  EXPECT_GT(uiQuads, font ? 10u : 1u) << "the bar's fill and, with a font, its text's glyphs";
  EXPECT_EQ(readied, 1u) << "the hidden popup's picture, once";
  if (font) {
    EXPECT_GT(text.vertices().size(), 0u);
  }
}

}  // namespace
}  // namespace bd
