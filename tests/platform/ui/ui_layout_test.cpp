// Canvas fitting, pointer mapping and anchored re-layout when the window is not 9:16.
#include <gtest/gtest.h>

#include "platform/ui/src/ui_layout.h"
#include "platform/ui/ui_fixtures.h"

namespace bd {
namespace {

void expectNear(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
}

TEST(CanvasFit, FitsTheReferenceCanvasCentredAndMapsThePointerBack) {
  struct Case {
    Vec2 window;
    float scale;
    Vec2 offset, visible;
  };
  const Case cases[] = {
      {{1080, 1920}, 1.0f, {0, 0}, {1080, 1920}},
      {{540, 960}, 0.5f, {0, 0}, {1080, 1920}},
      {{1080, 2400}, 1.0f, {0, 240}, {1080, 2400}},          // a tall phone: the canvas gains height
      {{1920, 1080}, 0.5625f, {656.25f, 0}, {3413.33f, 1920}},  // a desktop window: the canvas gains width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.x << "x" << c.window.y);
    const CanvasFit fit = CanvasFit::forWindow(c.window);
    EXPECT_FLOAT_EQ(fit.scale, c.scale);
    expectNear(fit.offset, c.offset, "offset");
    expectNear(fit.visible, c.visible, "visible");
    // The pointer reports pixels of a 1080-wide screen: the window's centre and the reference
    // canvas's corners come back as canvas points.
    const float toPointer = 1080.0f / c.window.x;
    expectNear(fit.pointerToCanvas(c.window * 0.5f * toPointer), {0, 0}, "centre");
    expectNear(fit.pointerToCanvas(fit.offset * toPointer), {-540, 960}, "top left");
    expectNear(fit.pointerToCanvas((fit.offset + Vec2(1080, 1920) * fit.scale) * toPointer), {540, -960}, "bottom right");
  }
  EXPECT_FLOAT_EQ(CanvasFit::forWindow({0, 0}).scale, 1.0f) << "a minimised window keeps the reference fit";
  expectNear(CanvasFit::toDrawList({-540, 960}), {0, 0}, "draw list top left");
  expectNear(CanvasFit::toDrawList({540, -960}), {1080, 1920}, "draw list bottom right");
}

class UiLayout : public ::testing::Test, public testing::UiFixture {
 protected:
  GameObject& anchored(const std::string& name, Vec2 position, Vec2 anchor, Vec2 pivot) {
    GameObject& o = element(name, position, {200, 100});
    UiRect& r = *o.getComponent<UiRect>();
    r.anchorMin = r.anchorMax = Vec3(anchor, 0);
    r.pivot = Vec3(pivot, 0);
    return o;
  }
  Vec2 at(GameObject& o) { return Vec2(o.transform().localPosition()); }
  Vec2 rectSize(GameObject& o) { return Vec2(o.getComponent<UiRect>()->rectSize); }
  void layout(Vec2 window) { layoutCanvas(canvas, CanvasFit::forWindow(window).visible); }
};

TEST_F(UiLayout, AnchoredElementsFollowTheirEdgesAndStretchedOnesFillTheWindow) {
  GameObject& top = anchored("Top", {0, 960}, {0.5f, 1}, {0.5f, 1});
  GameObject& bottomLeft = anchored("BottomLeft", {-500, -900}, {0, 0}, {0, 0});
  GameObject& centre = anchored("Centre", {30, 40}, {0.5f, 0.5f}, {0.5f, 0.5f});
  GameObject& background = element("Background", {0, 0}, {0, 0});
  UiRect& b = *background.getComponent<UiRect>();
  b.anchorMin = Vec3(0, 0, 0);
  b.anchorMax = Vec3(1, 1, 0);
  // Inset by 50 on every side of the background; a child with no rectangle passes the size on.
  GameObject& holder = scene.createObject("Holder", &background.transform());
  GameObject& inset = element("Inset", {0, 0}, {-100, -100}, &holder);
  inset.getComponent<UiRect>()->anchorMin = Vec3(0, 0, 0);
  inset.getComponent<UiRect>()->anchorMax = Vec3(1, 1, 0);

  layout({1080, 1920});
  expectNear(at(top), {0, 960}, "reference: nothing moves");
  expectNear(rectSize(background), {1080, 1920}, "reference background");
  expectNear(rectSize(inset), {980, 1820}, "reference inset");

  layout({1080, 2400});  // 240 more canvas pixels above and below
  expectNear(at(top), {0, 1200}, "top stays at the top edge");
  expectNear(at(bottomLeft), {-500, -1140}, "bottom left stays at its corner");
  expectNear(at(centre), {30, 40}, "centred stays");
  expectNear(rectSize(background), {1080, 2400}, "background fills the window");
  expectNear(rectSize(inset), {980, 2300}, "inset keeps its margins");
  expectNear(rectSize(top), {200, 100}, "fixed size");

  layout({1920, 1080});  // a landscape window: 3413 canvas pixels wide, 1920 high
  expectNear(at(top), {0, 960}, "top back at the reference top");
  expectNear(at(bottomLeft), {-500 - (3413.33f - 1080) / 2, -900}, "bottom left at the new left edge");
  expectNear(rectSize(background), {3413.33f, 1920}, "background fills the landscape window");

  layout({1080, 1920});
  expectNear(at(bottomLeft), {-500, -900}, "back to the reference layout");
}

TEST_F(UiLayout, FirstLayoutInAnOddWindowStartsFromTheReferenceAndScriptsKeepTheirMoves) {
  GameObject& top = anchored("Top", {0, 960}, {0.5f, 1}, {0.5f, 1});
  layout({1080, 2400});
  expectNear(at(top), {0, 1200}, "authored for the reference canvas, moved on the first layout");
  layout({1080, 2400});
  expectNear(at(top), {0, 1200}, "laying out again at the same size moves nothing");
  top.transform().setLocalPosition(Vec3(100, 1000, 0));  // a tween or a script moved it
  layout({1080, 2400});
  expectNear(at(top), {100, 1000}, "a layout does not undo a script's move");
}

TEST_F(UiLayout, ElementBoxFollowsThePivot) {
  GameObject& o = element("Corner", {0, 0}, {200, 100});
  o.getComponent<UiRect>()->pivot = Vec3(0, 1, 0);  // top left corner at the origin
  layout({1080, 1920});
  const UiBox box = elementBox(o);
  expectNear(box.min, {0, -100}, "min");
  expectNear(box.max, {200, 0}, "max");
  EXPECT_TRUE(box.contains({10, -10}));
  EXPECT_FALSE(box.contains({-10, -10}));
}

// The canvases drawn are the active ones of this scene, in the order of their objects (sort order
// first), whichever other scene holds canvases, and whenever a canvas comes or goes.
TEST(CanvasOrderTest, TheActiveCanvasesOfItsSceneInTheirObjectsOrder) {
  Engine engine;
  Engine other;
  Scene& scene = engine.scene();
  other.scene().createObject("Elsewhere").addComponent<Canvas>();
  GameObject& first = scene.createObject("First");
  GameObject& plain = scene.createObject("Plain");
  plain.addComponent<UiRect>();
  Canvas& second = scene.createObject("Second").addComponent<Canvas>();
  GameObject& hidden = scene.createObject("Hidden");
  hidden.addComponent<Canvas>();
  hidden.setActive(false);
  Canvas& child = scene.createObject("Child", &hidden.transform()).addComponent<Canvas>();
  CanvasOrder order;
  const auto names = [&] {
    std::vector<std::string> out;
    for (const Canvas* c : order.of(scene)) out.push_back(c->gameObject().name());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Second"}));
  Canvas& late = first.addComponent<Canvas>();  // on an older object: drawn before Second
  EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
  late.sortOrder = 1;
  EXPECT_EQ(names(), (std::vector<std::string>{"Second", "First"}));
  hidden.setActive(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"Second", "Hidden", "Child", "First"}));
  EXPECT_EQ(order.of(scene)[0], &second);
  scene.destroy(child.gameObject());
  scene.destroy(first);
  engine.runFrame(engine.fixedDeltaTime);
  EXPECT_EQ(names(), (std::vector<std::string>{"Second", "Hidden"}));
}

}  // namespace
}  // namespace bd
