// Screens the canvases hold but do not show yet are readied ahead, so that the frame that first
// shows one has nothing to read or draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/ui/src/ui_preparation.h"
#include "platform/ui/ui.h"
#include "ui_fixtures.h"

namespace bd {
namespace {

// A shape left for first use, with no cache: readying it draws it.
SpritePtr shape(int width, int height) {
  auto s = std::make_shared<Sprite>();
  s->shape = Sprite::Shape::RoundRect;
  s->width = width;
  s->height = height;
  s->radius = 8;
  s->drawOnFirstUse(nullptr);
  return s;
}

bool lists(const std::vector<const ImageData*>& ready, const SpritePtr& s) {
  return std::count(ready.begin(), ready.end(), &s->image) == 1;
}

class UiPreparationTest : public ::testing::Test, public testing::UiFixture {
 protected:
  GameObject& withSprite(GameObject& o, SpritePtr s) {
    o.getComponent<Image>()->sprite = std::move(s);
    return o;
  }
  // One frame's draw list; how many pictures it had to read or draw to show.
  size_t drawnFirst() {
    list.clear();
    buildUiDrawList(scene, Vec2(1080, 1920), list);
    return list.picturesMade;
  }
  UiDrawList list;
  UiPreparation preparation;
};

TEST_F(UiPreparationTest, HiddenScreensAreReadiedAheadSoTheirFirstShowHasNothingToDraw) {
  const SpritePtr badge = shape(40, 20), panel = shape(200, 300), button = shape(60, 30);
  withSprite(image("Badge", {0, 800}, {40, 20}), badge);
  GameObject& popup = element("Popup", {0, 0}, {1080, 1920});
  popup.setActive(false);
  withSprite(image("Panel", {0, 0}, {200, 300}, &popup), panel);
  GameObject& row = element("Row", {0, -100}, {200, 40}, &popup);
  row.setActive(false);  // hidden twice over
  withSprite(image("Ok", {-50, 0}, {60, 30}, &row), button);
  withSprite(image("Cancel", {50, 0}, {60, 30}, &row), button);

  EXPECT_EQ(drawnFirst(), 1u) << "the badge shows: drawn for its first show";
  EXPECT_EQ(drawnFirst(), 0u);
  const std::vector<const ImageData*>* ready = &preparation.ready(scene);
  EXPECT_EQ(ready->size(), 1u) << "the hidden pictures wait until readied";
  EXPECT_TRUE(lists(*ready, badge));

  EXPECT_GT(preparation.prepare(1), 0u);
  EXPECT_FALSE(panel->pictureReady()) << "a band of its rows drawn, within the budget";
  EXPECT_FALSE(button->pictureReady());
  while (preparation.prepare(100'000) > 0) {
  }
  EXPECT_TRUE(panel->pictureReady());
  EXPECT_TRUE(button->pictureReady());
  ready = &preparation.ready(scene);
  EXPECT_EQ(ready->size(), 3u);
  for (const SpritePtr& s : {badge, panel, button}) EXPECT_TRUE(lists(*ready, s));

  popup.setActive(true);
  row.setActive(true);
  EXPECT_EQ(drawnFirst(), 0u) << "the popup's first show reads and draws nothing";
  EXPECT_EQ(list.quads.size(), 4u);
}

TEST_F(UiPreparationTest, AnImageGivenAnotherSpriteIsFollowedOnceTheHierarchyChanges) {
  const SpritePtr off = shape(30, 30);
  GameObject& toggle = withSprite(image("Toggle", {0, 0}, {30, 30}), shape(30, 30));
  EXPECT_EQ(preparation.ready(scene).size(), 0u);
  EXPECT_GT(preparation.prepare(1'000'000), 0u);
  toggle.getComponent<Image>()->sprite = off;  // the first sprite is now held by the preparation alone
  EXPECT_EQ(preparation.ready(scene).size(), 1u) << "what was gathered stays alive and listed";
  element("Another", {0, 200}, {10, 10});
  EXPECT_EQ(preparation.ready(scene).size(), 0u) << "gathered again: the new sprite waits";
  EXPECT_GT(preparation.prepare(1'000'000), 0u);
  EXPECT_TRUE(lists(preparation.ready(scene), off));
}

}  // namespace
}  // namespace bd
