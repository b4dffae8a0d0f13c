// The UI draw list: element quads in draw-list pixels, fills, sprites, drawing order, pressed
// feedback and text placement.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/src/font.h"
#include "platform/core/trace.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/src/ui_fill.h"
#include "platform/ui/ui_fixtures.h"

namespace bd {
namespace {

// Shoelace formula, with the sign kept because it tells the winding. Corners listed top left, top
// right, bottom right, bottom left in y-down coordinates give a positive area: a 200 x 100 panel
// gives 20000.
float signedArea(const Vec2 (&c)[4]) {
  float a = 0;
  for (int i = 0; i < 4; ++i) a += c[i].x * c[(i + 1) % 4].y - c[(i + 1) % 4].x * c[i].y;
  return a * 0.5f;
}
// The sign is dropped, so fills may wind either way. A triangle stored as a quad with a repeated
// corner is measured correctly too.
float unitArea(const UnitQuad& q) {
  const Vec2 c[4] = {q[0], q[1], q[2], q[3]};
  return std::abs(signedArea(c));
}
// The centre of the covered area.
Vec2 centroid(const std::vector<UnitQuad>& quads) {
  // Splits each quad into the triangles 0-1-2 and 0-2-3 and weights their centres by area, so a
  // collapsed triangle adds nothing. The quads must cover some area, since the sum is divided by
  // the total.
  Vec2 sum(0);
  float total = 0;
  for (const UnitQuad& q : quads)
    for (int k = 1; k < 3; ++k) {
      const Vec2 a = q[0], b = q[k], c = q[k + 1];
      const float area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
      sum += (a + b + c) / 3.0f * area;
      total += area;
    }
  return sum / total;
}

TEST(ImageFill, CoversTheFilledShareFromTheOrigin) {
  using M = Image::FillMethod;
  struct Case {
    M method;
    int origin;
    bool clockwise;
    float amount;
    float area;
    Vec2 centre;  // mean of the quads' corners: which side is covered
  };
  // The unit square has y up. Origin 0 is the left or bottom edge and 1 the opposite one; for the
  // radial fill 0 is bottom, 1 right and 2 top. An eighth clockwise from the bottom is the
  // triangle (0.5, 0.5), (0.5, 0), (0, 0), whose centre is (1/3, 1/6).
  const Case cases[] = {
      {M::None, 0, true, 0.2f, 1.0f, {0.5f, 0.5f}},  // no fill method: always whole
      {M::Horizontal, 0, true, 0.25f, 0.25f, {0.125f, 0.5f}},
      {M::Horizontal, 1, true, 0.25f, 0.25f, {0.875f, 0.5f}},
      {M::Vertical, 0, true, 0.5f, 0.5f, {0.5f, 0.25f}},
      {M::Vertical, 1, true, 0.5f, 0.5f, {0.5f, 0.75f}},
      {M::Horizontal, 0, true, 1.7f, 1.0f, {0.5f, 0.5f}},  // clamped
      {M::Radial360, 0, true, 0.25f, 0.25f, {0.25f, 0.25f}},   // from the bottom, clockwise: bottom-left quarter
      {M::Radial360, 0, false, 0.25f, 0.25f, {0.75f, 0.25f}},  // counter-clockwise: bottom-right
      {M::Radial360, 2, true, 0.25f, 0.25f, {0.75f, 0.75f}},   // from the top, clockwise: top-right
      {M::Radial360, 0, true, 0.125f, 0.125f, {1 / 3.0f, 1 / 6.0f}},
      {M::Radial360, 1, true, 0.5f, 0.5f, {0.5f, 0.25f}},      // from the right, clockwise: the bottom half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount);
    std::vector<UnitQuad> quads;
    imageFillQuads(c.method, c.origin, c.clockwise, c.amount, quads);
    // Adding the areas is right only while the quads do not overlap; an overlap would push the sum
    // above the expected share. The centroid then tells which side was covered, which the area
    // alone cannot.
    float area = 0;
    for (const UnitQuad& q : quads) area += unitArea(q);
    EXPECT_NEAR(area, c.area, 1e-4f);
    const Vec2 centre = centroid(quads);
    EXPECT_NEAR(centre.x, c.centre.x, 0.02f);
    EXPECT_NEAR(centre.y, c.centre.y, 0.02f);
  }
  // The radial share grows smoothly with the amount and covers everything at 1.
  float previous = 0;
  // The limit lies slightly above 1 because repeated float additions may overshoot it, and the
  // check after the loop needs the step at full amount to have run.
  for (float amount = 0.05f; amount <= 1.0001f; amount += 0.05f) {
    std::vector<UnitQuad> quads;
    imageFillQuads(M::Radial360, 3, true, amount, quads);
    float area = 0;
    for (const UnitQuad& q : quads) area += unitArea(q);
    EXPECT_GT(area, previous) << amount;
    previous = area;
  }
  EXPECT_NEAR(previous, 1.0f, 1e-4f);
  std::vector<UnitQuad> none;
  // A zero fill must produce no quads at all, rather than quads without area.
  imageFillQuads(M::Radial360, 0, true, 0.0f, none);
  EXPECT_TRUE(none.empty());
}

class UiDraw : public ::testing::Test, public testing::UiFixture {
 protected:
  UiDrawList list;
  // The same list is used for each build, and a build replaces its contents: the tests that build
  // several times count on the quads not piling up.
  void build(Vec2 window = {1080, 1920}) { buildUiDrawList(scene, window, list); }
  // Corners are compared in the element's own order: top left, top right, bottom right, bottom
  // left. A turned element therefore starts at wherever its top left corner went, and expected
  // needs four entries.
  static void expectCorners(const UiQuad& q, std::vector<Vec2> expected) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(q.corners[i].x, expected[i].x, 0.01f) << "corner " << i;
      EXPECT_NEAR(q.corners[i].y, expected[i].y, 0.01f) << "corner " << i;
    }
  }
};

TEST_F(UiDraw, ElementsLandWhereTheirTransformsSay) {
  GameObject& panel = image("Panel", {0, 0}, {200, 100});
  build();
  ASSERT_EQ(list.quads.size(), 1u);
  // Centre of the canvas, y up, becomes the draw list's (540, 960), y down.
  expectCorners(list.quads[0], {{440, 910}, {640, 910}, {640, 1010}, {440, 1010}});
  EXPECT_EQ(list.quads[0].texture, nullptr);

  panel.transform().setLocalPosition({100, 200, 0});
  panel.transform().setLocalEulerAngles({0, 0, 90});  // a quarter turn counter-clockwise on screen
  // A window of half the size leaves the corners in the 1080 x 1920 space and shows up only in
  // list.scale.
  build({540, 960});
  // Centred at (640, 760), now 100 wide and 200 high; its top left corner turned to the bottom left.
  expectCorners(list.quads[0], {{590, 860}, {590, 660}, {690, 660}, {690, 860}});
  EXPECT_FLOAT_EQ(list.scale, 0.5f);

  // A negative scale on one axis reverses the order of the corners, which by itself would turn the
  // signed area negative.
  panel.transform().setLocalScale({-1, 1, 1});  // mirrored: still drawn with the same winding
  build();
  EXPECT_GT(signedArea(list.quads[0].corners), 0);
}

// The game flies a coin image to another element's world position: it must land where that element is drawn.
TEST_F(UiDraw, AnElementTweenedToAnotherElementsPositionIsDrawnOnIt) {
  GameObject& bar = element("CoinBar", {300, 800}, {400, 100});
  bar.transform().setLocalScale({1.5f, 1.5f, 1});
  GameObject& icon = image("Icon", {-150, 0}, {60, 60}, &bar);
  GameObject& coin = image("Coin", {0, -400}, {60, 60});
  // The target is the icon's world position, while the coin and the icon have different parents
  // and scales. The frames run must outlast the half-second move, since only the end position is
  // compared.
  engine.tweens().move(coin.transform(), icon.transform().position(), 0.5f);
  runFrames(engine, 40);
  build();
  ASSERT_EQ(list.quads.size(), 2u);
  // The midpoint of two opposite corners is the centre at any rotation or scale. The bar has no
  // image and so adds no quad: the icon is quad 0 and the coin quad 1.
  auto centre = [](const UiQuad& q) { return (q.corners[0] + q.corners[2]) * 0.5f; };
  EXPECT_NEAR(centre(list.quads[1]).x, centre(list.quads[0]).x, 0.01f);
  EXPECT_NEAR(centre(list.quads[1]).y, centre(list.quads[0]).y, 0.01f);
  // The icon's offset of -150 is stretched to -225 by the bar's scale, giving 540 + 300 - 225 =
  // 615.
  EXPECT_NEAR(centre(list.quads[0]).x, 540 + 300 - 150 * 1.5f, 0.01f) << "the icon drawn in its scaled parent";
}

TEST_F(UiDraw, SpritesTextureTheQuadOrTintIt) {
  auto pictured = std::make_shared<Sprite>();
  pictured->image.width = pictured->image.height = 2;
  // Four bytes for each of the 2 x 2 pixels.
  pictured->image.rgba.assign(16, 200);
  auto plain = std::make_shared<Sprite>();
  plain->color = Color{0.5f, 1, 1, 1};
  Image& a = *image("Pictured", {0, 0}, {10, 10}).getComponent<Image>();
  a.sprite = pictured;
  a.color = Color{1, 0, 0, 1};
  Image& b = *image("Plain", {0, 0}, {10, 10}).getComponent<Image>();
  b.sprite = plain;
  b.color = Color{1, 1, 1, 0.5f};
  build();
  ASSERT_EQ(list.quads.size(), 2u);
  // The quad points at the sprite's own image instead of a copy, so the sprite has to stay alive
  // as long as the list is used.
  EXPECT_EQ(list.quads[0].texture, &pictured->image);
  EXPECT_EQ(list.quads[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(list.quads[0].uv[0], Vec2(0, 0)) << "top left of the picture at the top left corner";
  EXPECT_EQ(list.quads[0].uv[2], Vec2(1, 1));
  EXPECT_EQ(list.quads[1].texture, nullptr);
  // Without a picture the sprite's colour is multiplied into the image's, channel by channel: red
  // 0.5 x 1 and alpha 1 x 0.5.
  EXPECT_EQ(list.quads[1].color, (Color{0.5f, 1, 1, 0.5f}));
}

TEST_F(UiDraw, DrawsCanvasesBySortOrderParentsBeforeChildrenAndSkipsWhatIsHidden) {
  GameObject& parent = image("Parent", {0, 0}, {10, 10});
  image("Child", {0, 0}, {10, 10}, &parent);
  image("Hidden", {0, 0}, {10, 10}).setActive(false);
  image("Disabled", {0, 0}, {10, 10}).getComponent<Image>()->setEnabled(false);
  image("Clear", {0, 0}, {10, 10}).getComponent<Image>()->color.a = 0;
  image("Sibling", {0, 0}, {10, 10});
  GameObject& front = scene.createObject("Front");
  front.addComponent<Canvas>().sortOrder = 1;
  GameObject& overlay = scene.createObject("Overlay", &front.transform());
  overlay.addComponent<UiRect>();
  overlay.addComponent<Image>();
  canvas.sortOrder = 2;  // now drawn after Front

  // The red channel serves as a name tag for each visible image. The inactive, disabled and fully
  // transparent images get no mark, so if one were drawn it would add an extra entry to the order.
  const Color marks[] = {{0.1f, 1, 1, 1}, {0.2f, 1, 1, 1}, {0.3f, 1, 1, 1}, {0.4f, 1, 1, 1}};
  parent.getComponent<Image>()->color = marks[0];
  parent.transform().child(0)->gameObject().getComponent<Image>()->color = marks[1];
  scene.find("Sibling")->getComponent<Image>()->color = marks[2];
  overlay.getComponent<Image>()->color = marks[3];
  build();
  std::vector<float> order;
  for (const UiQuad& q : list.quads) order.push_back(q.color.r);
  // Front has sort order 1 and comes first with 0.4. The fixture's canvas, at 2, follows with the
  // parent, its child and then the sibling, so a child is drawn before its parent's next sibling.
  EXPECT_EQ(order, (std::vector<float>{0.4f, 0.1f, 0.2f, 0.3f}));
}

TEST_F(UiDraw, AHeldButtonIsDrawnSmallerAndDarkerWithItsChildren) {
  GameObject& play = image("Play", {100, 0}, {200, 100});
  Button& b = play.addComponent<Button>();
  b.pressedScale = 0.5f;
  b.pressedColor = Color{0.5f, 0.5f, 0.5f, 1};
  image("Icon", {50, 0}, {20, 20}, &play);
  // The fixture's down() runs a frame, so the button is already held when the list is built.
  testing::UiFixture::down(testing::pointerAt({100, 0}));
  build();
  ASSERT_EQ(list.quads.size(), 2u);
  expectCorners(list.quads[0], {{590, 935}, {690, 935}, {690, 985}, {590, 985}});  // half size about its centre
  EXPECT_EQ(list.quads[0].color, (Color{0.5f, 0.5f, 0.5f, 1}));
  // The icon's offset of 50 halves to 25, which puts its centre at 640 + 25 = 665, and its size
  // drops from 20 to 10.
  expectCorners(list.quads[1], {{660, 955}, {670, 955}, {670, 965}, {660, 965}});  // the icon shrinks towards the button's centre
  EXPECT_EQ(list.quads[1].color, (Color{0.5f, 0.5f, 0.5f, 1}));
  testing::UiFixture::up();
  build();
  expectCorners(list.quads[0], {{540, 910}, {740, 910}, {740, 1010}, {540, 1010}});
  EXPECT_EQ(list.quads[0].color, Color{});
}

TEST_F(UiDraw, TextsAlignInTheirBoxWithGlyphsFromTheFontAtlas) {
  GameObject& label = element("Label", {0, 0}, {800, 200});
  Text& t = label.addComponent<Text>();
  t.text = "Level 7";
  t.fontSize = 80;
  struct Case {
    Text::Alignment alignment;
    float expectedLeft, expectedRight;  // of the text's ink, in draw-list x; NaN: not checked
  };
  const float none = std::numeric_limits<float>::quiet_NaN();
  // The box is 800 wide about x = 540, so its edges are at 140 and 940. NaN marks the side that an
  // alignment leaves open, and it has to be tested with isnan because NaN equals nothing, itself
  // included.
  const Case cases[] = {{Text::Alignment::Left, 140, none}, {Text::Alignment::Right, none, 940}, {Text::Alignment::Center, none, none}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    t.alignment = c.alignment;
    build();
    ASSERT_EQ(list.quads.size(), 6u) << "one quad per letter, none for the space";
    // The extents start inside out, so the first corner replaces all four.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const UiQuad& q : list.quads) {
      EXPECT_TRUE(q.alphaTexture);
      EXPECT_EQ(q.texture, &Font::standard().atlas());
      for (const Vec2& p : q.corners) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
      }
    }
    // Side bearings keep the ink a few pixels inside the pen's start and end.
    if (!std::isnan(c.expectedLeft)) {
      EXPECT_NEAR(left, c.expectedLeft, 10);
    }
    if (!std::isnan(c.expectedRight)) {
      EXPECT_NEAR(right, c.expectedRight, 10);
    }
    if (c.alignment == Text::Alignment::Center) {
      EXPECT_NEAR((left + right) * 0.5f, 540, 10);
    }
    EXPECT_GT(right - left, 200) << "80-pixel letters";
    EXPECT_NEAR((top + bottom) * 0.5f, 960, 20) << "the line sits in the middle of the box";
  }
}

TEST_F(UiDraw, SetTextIsTraced) {
  Text& t = element("Score", {0, 0}, {100, 100}).addComponent<Text>();
  std::vector<TraceEvent> events;
  // The sink is set after the element is built, so the list holds just what setText() reports.
  // Events are copied because the reference is only good for the call.
  engine.trace().setSink([&](const TraceEvent& e) { events.push_back(e); });
  t.setText("$120");
  EXPECT_EQ(t.text, "$120");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "text");
  // The size is asserted before the fields are indexed, and std::get throws if a value is not held
  // as a string.
  ASSERT_EQ(events[0].fields.size(), 2u);
  EXPECT_EQ(events[0].fields[0].first, "object");
  EXPECT_EQ(std::get<std::string>(events[0].fields[0].second.value), "Score");
  EXPECT_EQ(std::get<std::string>(events[0].fields[1].second.value), "$120");
}

}  // namespace
}  // namespace bd
