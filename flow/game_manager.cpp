#include "flow/game_manager.h"

#include <string>

#include "audio/sound_manager.h"
#include "keys/stored_keys.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/input/device.h"
#include "platform/physics/physics.h"
#include "platform/engine.h"
#include "platform/render/rendering.h"
#include "screens/ui_manager.h"
#include "services/ads_manager.h"
#include "services/app_review.h"

namespace bd {

namespace {
constexpr float kNetworkPoll = 0.5f;  // seconds between looks at the network while a build waits

// The template of a stored level (0-based, already in the level cycle).
std::string levelTemplatePath(int levelIndex) { return "Levels/Level " + std::to_string(levelIndex + 1); }
}  // namespace

BD_REGISTER(GameManager)

void GameManager::describe(Describer<GameManager>& d) {
  d.field("HolderName", &GameManager::HolderName)
      .field("StageHolder", &GameManager::StageHolder)
      .field("level", &GameManager::level)
      .field("Campos", &GameManager::Campos)
      .field("Camrotation", &GameManager::Camrotation)
      .field("IsStart", &GameManager::IsStart)
      .field("SrettingPanelAnim", &GameManager::SrettingPanelAnim)
      .state("An", &GameManager::An_)
      .state("firstSplash", &GameManager::firstSplash_)
      .field("uIManager", &GameManager::uIManager)
      .field("RateUsAddress", &GameManager::RateUsAddress)
      .field("MoreGamesAddress", &GameManager::MoreGamesAddress);
  d.op("GenerateLevels", &GameManager::GenerateLevels)
      .op("StartGame", &GameManager::StartGame)
      .op("TapFunction", &GameManager::TapFunction)
      .op("NextLevel", &GameManager::NextLevel)
      .op("RestartGame", &GameManager::RestartGame)
      .op("SkipLevel", &GameManager::SkipLevel)
      .op("SkipLevelAds", &GameManager::SkipLevelAds)
      .op("SettingAnim", &GameManager::SettingAnim)
      .op("splashScreen", &GameManager::splashScreen)
      .op("RateUsLink", &GameManager::RateUsLink)
      .op("RateusCancel", &GameManager::RateusCancel)
      .op("MoreGames", &GameManager::MoreGames);
}

// The first level is read while the game scene is made, so that its build frame only makes it.
void GameManager::onCreate() {
  Resources* resources = engine().resources();
  if (!resources) return;
  resources->readAhead(levelTemplatePath(keys::readCounter(engine().store(), keys::Level)));
  resources->finishReadingAhead();
}

void GameManager::onStart() {
  engine().clock().setTargetFrameRate(60);
  uIManager = scene().findObjectOfType<UIManager>();
  uIManager->ShowStartScreen();
  listenForSkips();
  uIManager->winShown.add<&GameManager::prepareNextLevel>(this);
  uIManager->loseShown.add<&GameManager::prepareRetry>(this);
  GenerateLevels();
}

void GameManager::onDestroy() {
  if (AdsManager::instance) AdsManager::instance->skipEarned.remove<&GameManager::SkipLevel>(this);
}

bool GameManager::builtThisFrame(const char* what) {
  if (builtFrame_ != engine().clock().frameCount()) return false;
  logLine(std::string(what) + " dropped: a level was already built in this frame");
  return true;
}

void GameManager::GenerateLevels() {
  if (builtThisFrame("level build")) return;
  builtFrame_ = engine().clock().frameCount();
  KeyValueStore& store = engine().store();
  SoundManager& sound = *SoundManager::instance;
  sound.Pool_AudioSource->setEnabled(false);
  sound.Background_Music(sound.firstbackground);
  Tweens& tweens = engine().tweens();
  tweens.playAll();
  Camera* cam = engine().mainCamera();
  // The old level's camera moves must not carry on into the start pose set below.
  if (cam) tweens.kill(cam->gameObject());
  if (cam) cam->fieldOfView = 60.0f;
  IsStart = false;
  uIManager->ShowStartScreen();
  if (cam) {
    cam->transform().setPosition(Campos);
    cam->transform().setEulerAngles(Camrotation);
  }
  uIManager->ClaimNext->gameObject().setActive(false);
  uIManager->Coin = 0;
  uIManager->Multiplier = 1;

  const int levelIndex = keys::readCounter(store, keys::Level);
  if (store.getInt(keys::Accept) == 1 && firstSplash_) {
    splashScreen();
    firstSplash_ = false;
  }

  GameObject* old = scene().find(HolderName);
  if (old) retireLevel(*old);

  Device* device = engine().module<Device>();
  if (levelIndex >= 1 && device && !device->networkReachable()) {
    if (uIManager->NoInternetNotice) uIManager->NoInternetNotice->setActive(true);
    showLevelLabel();
    if (!buildWaiting_) {
      buildWaiting_ = true;
      startSequence(watchNetwork());
    }
    return;
  }
  buildWaiting_ = false;
  if (uIManager->NoInternetNotice) uIManager->NoInternetNotice->setActive(false);

  // Both resources are fetched before the old level goes, so a missing one leaves it in place.
  const std::string number = std::to_string(levelIndex + 1);
  Resources& resources = *engine().resources();
  // Whatever was read ahead is in the cache by now, or was meant for another level.
  resources.stopReadingAhead();
  TemplatePtr levelTemplate = resources.loadTemplate(levelTemplatePath(levelIndex));
  const std::string skyPath = "Levels/Mats/Sunset" + number;
  MaterialPtr sky = resources.loadMaterial(skyPath);

  if (old) {
    // The camera belongs to the scene: it must not go down with the old level, whoever holds it.
    if (cam && cam->transform().isChildOf(old->transform())) cam->transform().setParent(nullptr, true);
    scene().destroy(*old);
  }

  const int stage = keys::readCounter(store, keys::Stage);
  if (stage == 1 || (stage >= 1 && stage % 5 == 0)) {
    if (device && device->platform() == OsPlatform::Android)
      requestReview();
    else if (store.getInt(keys::RateUs) == 0)
      uIManager->RateUsScr->setActive(true);
  }

  GameObject& holder = scene().createObject(HolderName, &transform());
  StageHolder = &holder.transform();

  GameObject& instance = scene().instantiate(*levelTemplate);
  level = &instance.transform();
  RenderSettings& render = engine().renderSettings();
  render.skyMaterial = sky;
  render.skyPath = skyPath;
  engine().trace().record("sky", {{"material", skyPath}});
  level->setParent(StageHolder.get(), true);
  showLevelLabel();
}

void GameManager::prepareNextLevel() {
  Resources* resources = engine().resources();
  const int next = keys::levelInCycle(keys::saturatingAdd(engine().store().getInt(keys::Level), 1));
  if (resources) resources->readAhead(levelTemplatePath(next));
  // The next level is built while this one still lives: its objects' memory is readied now.
  if (level) scene().keepRoomFor(level->gameObject());
  auto* physics = engine().module<PhysicsWorld>();
  if (physics && level) physics->keepRoomFor(level->gameObject());
  if (resources) startSequence(makeAhead(levelTemplatePath(next)));
}

// Once the next level is read, its objects are measured and its ground made in a frame of the win
// screen, not in NEXT's.
Sequence GameManager::makeAhead(std::string path) {
  const int64_t builtBefore = builtFrame_;
  TemplatePtr next;
  while (!(next = engine().resources()->templateIfRead(path))) {
    // A level built meanwhile took the reading's place.
    if (builtFrame_ != builtBefore) co_return;
    co_await nextFrame();
  }
  if (builtFrame_ != builtBefore) co_return;
  scene().measureAhead(next);
  if (auto* physics = engine().module<PhysicsWorld>()) physics->makeAheadFor(*next);
}

void GameManager::prepareRetry() {
  // A retry, too, builds its level while the lost one still lives.
  if (level) scene().keepRoomFor(level->gameObject());
  if (Resources* resources = engine().resources())
    scene().measureAhead(resources->templateIfRead(levelTemplatePath(keys::readCounter(engine().store(), keys::Level))));
}

void GameManager::showLevelLabel() {
  uIManager->LevelText->setText("LEVEL " + std::to_string(keys::saturatingAdd(keys::readCounter(engine().store(), keys::Stage), 1)));
}

void GameManager::retireLevel(GameObject& old) {
  engine().tweens().kill(old, Subtree::Include);
  // Listed first, then stopped: a sequence that ends may change the hierarchy being walked.
  retiring_.clear();
  old.forEachComponentInChildren<Behaviour>(true, [this](Behaviour& b) { retiring_.push_back(&b); });
  for (Behaviour* b : retiring_) b->stopAllSequences();
  retiring_.clear();
}

// A build held back for want of a network runs by itself soon after the network is back.
Sequence GameManager::watchNetwork() {
  while (buildWaiting_) {
    co_await wait(kNetworkPoll);
    Device* device = engine().module<Device>();
    if (buildWaiting_ && (!device || device->networkReachable())) GenerateLevels();
  }
}

void GameManager::requestReview() {
  if (AppReview* review = scene().findObjectOfType<AppReview>()) startSequence(review->review(0.0f));
}

void GameManager::StartGame() { GenerateLevels(); }

void GameManager::TapFunction() {
  if (buildWaiting_) {
    GenerateLevels();
    return;
  }
  if (IsStart) return;
  uIManager->ShowInGameScreen();
  IsStart = true;
}

void GameManager::NextLevel() {
  if (builtThisFrame("next level")) return;
  uIManager->DisAbleScrWinLose();
  AddPlayerPrefValue();
  GenerateLevels();
}

void GameManager::RestartGame() {
  uIManager->DisAbleScrWinLose();
  GenerateLevels();
}

void GameManager::SkipLevel() {
  if (builtThisFrame("level skip")) return;
  AddPlayerPrefValue();
  GenerateLevels();
  uIManager->ShowStartScreen();
  uIManager->DisAbleScrWinLose();
}

void GameManager::SkipLevelAds() {
  listenForSkips();
  AdsManager::instance->ShowRewardedVideo(true);
}

// Subscribing again replaces the earlier entry, so the level is skipped once per earned skip.
void GameManager::listenForSkips() {
  if (AdsManager::instance) AdsManager::instance->skipEarned.add<&GameManager::SkipLevel>(this);
}

void GameManager::AddPlayerPrefValue() {
  KeyValueStore& store = engine().store();
  store.setInt(keys::Level, keys::saturatingAdd(store.getInt(keys::Level), 1));
  store.setInt(keys::Stage, keys::saturatingAdd(store.getInt(keys::Stage), 1));
}

void GameManager::SettingAnim() {
  if (An_) {
    SrettingPanelAnim->setBool("Show", true);
    An_ = false;
  } else {
    SrettingPanelAnim->setBool("Show", false);
    An_ = true;
  }
}

void GameManager::splashScreen() {
  Image& bar = *uIManager->splashloading;
  bar.fillAmount = 0.0f;
  uIManager->splashScreen->setActive(true);
  Ref<GameObject> splash = uIManager->splashScreen;
  engine().tweens().fill(bar, 1.0f, 3.0f).onComplete([splash] {
    if (splash) splash->setActive(false);
  });
}

void GameManager::RateUsLink() {
  engine().store().setInt(keys::RateUs, 1);
  if (Device* device = engine().module<Device>()) device->openUrl(RateUsAddress);
  uIManager->RateUsScr->setActive(false);
}

void GameManager::RateusCancel() { uIManager->RateUsScr->setActive(false); }

void GameManager::MoreGames() {
  if (Device* device = engine().module<Device>()) device->openUrl(MoreGamesAddress);
}

}  // namespace bd
