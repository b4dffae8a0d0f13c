/*
 * Builds the rewarded-video screen once, as a hidden tree of scene objects, and then only switches
 * and updates parts of it. A showing runs from showPlaying, repeated while the countdown lasts,
 * through showEnded to hide; the root's active flag tells showPlaying whether a new showing
 * begins. create has to come first, because it fills the references the other methods use. Presses
 * on either close control travel by operation name to Close, which hands them to the network.
 */
#include "platform/bindings/local/ad_video_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/services/ads.h"
#include "platform/bindings/local/local_ad_network.h"

namespace bd {

BD_REGISTER(AdVideoOverlay)

namespace {

// Above every canvas of the game.
constexpr int kOverlaySortOrder = 1000;

GameObject& element(Scene& scene, const char* name, GameObject& parent, Vec3 position, Vec3 size) {
  GameObject& o = scene.createObject(name, &parent.transform());
  o.transform().setLocalPosition(position);
  o.addComponent<UiRect>().size = size;
  return o;
}

Text& label(Scene& scene, const char* name, GameObject& parent, Vec3 position, Vec3 size, const char* text, float fontSize) {
  Text& t = element(scene, name, parent, position, size).addComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = Color{1, 1, 1, 1};
  return t;
}

SpritePtr circle(const char* name, Color color) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  s->shape = Sprite::Shape::Circle;
  s->width = s->height = 256;
  s->color = color;
  s->render();
  return s;
}

}  // namespace

// The buttons built in create reach Close through the string "AdVideoOverlay.Close", so this name
// and those strings have to change together.
void AdVideoOverlay::describe(Describer<AdVideoOverlay>& d) { d.op("Close", &AdVideoOverlay::Close); }

AdVideoOverlay& AdVideoOverlay::create(Scene& scene, LocalAdNetwork& network) {
  GameObject& root = scene.createObject("AdVideoOverlay");
  root.addComponent<Canvas>().sortOrder = kOverlaySortOrder;
  AdVideoOverlay& overlay = root.addComponent<AdVideoOverlay>();
  overlay.network_ = &network;

  GameObject& panel = scene.createObject("AdVideoPanel", &root.transform());
  UiRect& panelRect = panel.addComponent<UiRect>();
  // Anchors in opposite corners and no extra size stretch the panel over the whole canvas,
  // whatever its shape.
  panelRect.anchorMin = Vec3(0.0f);
  panelRect.anchorMax = Vec3(1.0f, 1.0f, 0.0f);
  panelRect.size = Vec3(0.0f);
  panel.addComponent<Image>().color = Color{0.04f, 0.05f, 0.09f, 0.97f};

  label(scene, "AdVideoTitle", panel, {0, 700, 0}, {1000, 120, 0}, "Rewarded video", 72);
  GameObject& coin = element(scene, "AdVideoCoin", panel, {0, 150, 0}, {420, 420, 0});
  Image& coinImage = coin.addComponent<Image>();
  coinImage.sprite = circle("AdVideoCoin", Color{1.0f, 0.8f, 0.2f, 1});
  // The coin is decoration: touches on it are left to the panel behind.
  coinImage.raycastTarget = false;
  overlay.coin_ = &coin.transform();

  GameObject& bar = element(scene, "AdVideoBar", panel, {0, -300, 0}, {800, 36, 0});
  bar.addComponent<Image>().color = Color{0.25f, 0.25f, 0.3f, 1};
  // A child of the bar with the same size, so it covers the bar exactly when full; a fill amount
  // of 0.4 shows 320 of its 800 units.
  GameObject& fill = element(scene, "AdVideoProgress", bar, {0, 0, 0}, {800, 36, 0});
  Image& fillImage = fill.addComponent<Image>();
  fillImage.color = Color{1.0f, 0.8f, 0.2f, 1};
  fillImage.fillMethod = Image::FillMethod::Horizontal;
  fillImage.fillAmount = 0.0f;
  overlay.progress_ = &fillImage;

  overlay.countdown_ = &label(scene, "AdVideoCountdown", panel, {0, -420, 0}, {1000, 110, 0}, "", 64);

  GameObject& close = element(scene, "AdVideoClose", panel, {0, -640, 0}, {440, 150, 0});
  close.addComponent<Image>().color = Color{0.2f, 0.7f, 0.35f, 1};
  Button& button = close.addComponent<Button>();
  // The target is the root, not the button's own object, because the root carries the component
  // that has Close.
  button.targets.push_back(Ref<GameObject>(&root));
  button.operations.push_back("AdVideoOverlay.Close");
  label(scene, "AdVideoCloseLabel", close, {0, 0, 0}, {440, 150, 0}, "Close", 64);
  overlay.closeButton_ = &close;

  // The corner control a player may leave by before the end, giving up the reward.
  GameObject& early = element(scene, "AdVideoEarlyClose", panel, {450, 850, 0}, {110, 110, 0});
  UiRect& earlyRect = *early.getComponent<UiRect>();
  // Both anchors at one point keep the control at its own 110 by 110 size in place of stretching
  // it with the panel.
  earlyRect.anchorMin = earlyRect.anchorMax = Vec3(1.0f, 1.0f, 0.0f);
  early.addComponent<Image>().sprite = circle("AdVideoEarlyClose", Color{0.3f, 0.3f, 0.34f, 0.9f});
  Button& earlyButton = early.addComponent<Button>();
  earlyButton.targets.push_back(Ref<GameObject>(&root));
  earlyButton.operations.push_back("AdVideoOverlay.Close");
  label(scene, "AdVideoEarlyCloseLabel", early, {0, 0, 0}, {110, 110, 0}, "X", 56);
  overlay.earlyClose_ = &early;

  scene.keepAcrossSceneLoads(root);
  // Hidden only after everything is built; showPlaying takes the inactive root as the sign of a
  // new showing.
  root.setActive(false);
  return overlay;
}

void AdVideoOverlay::showPlaying(float secondsLeft, float played, float secondsPlayed, bool closable) {
  // Runs once per showing. It puts away the large close button that showEnded left active last
  // time, and takes the touch hold that hide or onDestroy releases.
  if (!gameObject().activeSelf()) {
    closeButton_->setActive(false);
    gameObject().setActive(true);
    touchHold_ = TouchHold(engine().input());
  }
  earlyClose_->setActive(closable);
  // Rounded up, so 4.2 seconds left reads 5 and 0.3 still reads 1; 0 appears only when no time is
  // left.
  const std::string text = "Reward in " + std::to_string(static_cast<int>(std::ceil(secondsLeft)));
  // The rounded number changes about once a second, so most calls leave the text alone.
  if (countdown_->text != text) countdown_->setText(text);
  progress_->fillAmount = played;
  // The coin turns on its edge and back, as a stand-in for the video's pictures.
  const float turn = std::cos(secondsPlayed * 3.0f);
  // The absolute cosine narrows and widens the coin about every 1.05 seconds (pi / 3). At 0.5 s it
  // is about 0.07, which the floor raises to 0.08 so that the coin never vanishes edge-on.
  coin_->setLocalScale(Vec3(std::max(0.08f, std::fabs(turn)), 1.0f, 1.0f));
}

// Swaps the small close control for the large button. It does not activate the root, so it shows
// something only after showPlaying has, and the panel stays up until hide.
void AdVideoOverlay::showEnded() {
  progress_->fillAmount = 1.0f;
  coin_->setLocalScale(Vec3(1.0f));
  countdown_->setText("Reward earned");
  earlyClose_->setActive(false);
  closeButton_->setActive(true);
}

void AdVideoOverlay::hide() {
  gameObject().setActive(false);
  touchHold_.release();
}

// Covers an overlay destroyed while it shows, when hide may not have run and the game would be
// left without touches.
void AdVideoOverlay::onDestroy() { touchHold_.release(); }

// Does not hide anything itself: the network decides what closing means, and is not told here
// which of the two controls was pressed.
void AdVideoOverlay::Close() {
  if (network_) network_->closeVideo();
}

}  // namespace bd
