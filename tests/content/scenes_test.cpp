// The shipped consent and game scenes: they load with every reference and binding in place, and
// pressing through them headless reaches the screens the player should see.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio/sound_manager.h"
#include "content_fixture.h"
#include "flow/game_manager.h"
#include "platform/audio/audio.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "platform/ui/src/ui_input.h"
#include "screens/ui_manager.h"

namespace bd::testing {
namespace {

// Drives the consent and game scenes in a headless engine. The fixture wires content, a memory
// store, UI input and recorders into the engine; a test then loads a scene by build index, presses
// or taps objects found by path, runs frames and reads back the store, the recorders and the
// objects' states. Paths start at a root picked by the current scene index, so a scene must be
// loaded before anything is looked up, and after a scene change the same helpers address the new
// scene. press goes straight to a button, while tap feeds the pointer and so also tests what lies
// on top.
constexpr int kConsentScene = 0;
// Both numbers are positions in the scene table, whose order the first test pins; reordering the
// table means changing them too.
constexpr int kGameScene = 1;

// The shipped content behind a root with two bare levels, so the game scene builds a level without
// depending on the level designers' files.
class ShippedScenes : public ::testing::Test {
 protected:
  // The members below already exist when this body runs, so the audio and device recorders join
  // the engine before UiInput does. The level files only have to be on disk before a test loads
  // the game scene.
  ShippedScenes() {
    // For "1" this writes "Levels/Level 1.json" holding {"template": {"name": "Level 1"}}, and
    // "Levels/Mats/Sunset1.json", whose name has no space before the number.
    for (const char* n : {"1", "2"}) {
      levels.write(std::string("Levels/Level ") + n + ".json", std::string(R"({"template": {"name": "Level )") + n + "\"}}");
      levels.write(std::string("Levels/Mats/Sunset") + n + ".json", R"({"material": {"shader": "Sky", "color": "#f7a072"}})");
    }
    // Each test gets its own fixture and so its own store; flags such as "accept" or "RateUs"
    // saved by one test cannot reach the next.
    engine.setStore(makeMemoryStore());
    engine.addModule<UiInput>();
    engine.setResources(&content);
    engine.setSceneLoader(contentSceneLoader());
  }

  // The one frame lets the scene's first-frame logic act before the test looks. That logic may
  // already change the scene: with consent stored, the index after load(kConsentScene) is the
  // game's.
  void load(int buildIndex) {
    engine.loadSceneNow(buildIndex);
    runFrames(engine, 1);
  }
  // Any index but the game's is looked up as "Consent". A missing root throws because a function
  // returning a reference cannot use ASSERT; the exception ends the test and gtest reports it.
  GameObject& root() {
    GameObject* r = engine.scene().find(engine.sceneIndex() == kGameScene ? "Game" : "Consent");
    if (!r) throw std::runtime_error("the scene's root is missing");
    return *r;
  }
  // An object by its path from the scene's root, active or not.
  GameObject& at(const std::string& path) {
    Transform* t = root().transform().find(path);
    if (!t) throw std::runtime_error("no object at " + path);
    return t->gameObject();
  }
  // A failed ASSERT leaves only this helper, and the calling test runs on; a wrong path throws in
  // at() and ends the test.
  void press(const std::string& path) { ASSERT_TRUE(pressButton(at(path))) << path << " is no usable button"; }
  // A finger tap at a point of the reference canvas (headless, the screen is 1080 x 1920, y down).
  void tap(Vec2 canvasPoint) {
    // The canvas has its origin in the middle with y up, the screen at the top left with y down.
    // The canvas point (120, -200) becomes 120 + 540 = 660 across and 960 + 200 = 1160 down. The
    // frame after each feed keeps press and release in separate frames.
    engine.input().feedDown(Vec2(canvasPoint.x + 540.0f, 960.0f - canvasPoint.y));
    runFrames(engine, 1);
    engine.input().feedUp();
    runFrames(engine, 1);
  }
  // Takes the world x and y as canvas units, so it counts on the canvas lying unscaled around the
  // world's origin. The position is read at the moment of the call: let a sliding panel come to
  // rest first.
  Vec2 canvasPoint(const std::string& path) {
    const Vec3 p = at(path).transform().position();
    return Vec2(p.x, p.y);
  }
  int stored(const char* key) { return engine.store().getInt(key); }

  // Order matters here: content is built from the root of levels, and engine is given a pointer to
  // content. Destruction runs backwards, so the engine goes before the content it reads. The two
  // references below point at modules added to the engine and need it built first.
  TempContent levels;
  ContentResources content{ContentResources::baseRoots({levels.root()}), baseClipsDir()};
  Engine engine;
  HeadlessAudio& audio = engine.addModule<HeadlessAudio>(HeadlessAudio::History::Kept);
  HeadlessDevice& device = engine.addModule<HeadlessDevice>(engine);
};

// Whether a described field holds something: a reference, resource or non-empty text.
bool isSet(const FieldValue& v) {
  return std::visit(
      [](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // if constexpr compiles only the branch that fits the type, so empty() is asked of strings
        // alone and get() only of types that have it. Whatever reaches the last branch counts as
        // set, whatever its value.
        if constexpr (std::is_same_v<T, std::monostate>) return false;
        else if constexpr (std::is_same_v<T, std::string>) return !x.empty();
        else if constexpr (std::is_pointer_v<T>) return x != nullptr;
        else if constexpr (requires { x.get(); }) return x.get() != nullptr;
        else return true;
      },
      v.value);
}

// Every reference, resource and text setting of the component that content can set, left empty.
std::vector<std::string> unsetFields(const Component& c) {
  std::vector<std::string> missing;
  for (const FieldInfo* f : c.typeInfo()->allFields()) {
    // Content cannot fill a field without a setter, and lists are passed over, so an empty list is
    // not reported.
    if (!f->set || f->list) continue;
    // Only these kinds are judged for being empty. A new kind of reference has to be added here,
    // or a field of that kind left empty goes unreported.
    const bool settingKind = f->kind == FieldKind::String || f->kind == FieldKind::Object || f->kind == FieldKind::Transform ||
                             f->kind == FieldKind::Component || f->kind == FieldKind::Template ||
                             f->kind == FieldKind::Material || f->kind == FieldKind::AudioClip || f->kind == FieldKind::Sprite;
    if (settingKind && !isSet(f->get(c))) missing.push_back(c.typeName() + "." + f->name);
  }
  return missing;
}

// Looks at one component per type. A type absent from the scene becomes an entry of its own, so an
// empty result also proves that every listed type is there. The names must be registered, as the
// registry's answer is dereferenced directly.
std::vector<std::string> unsetFieldsOfTypes(Scene& scene, std::initializer_list<const char*> types) {
  std::vector<std::string> missing;
  for (const char* type : types) {
    Component* c = scene.findObjectOfType(*Registry::instance().find(type));
    if (!c) {
      missing.push_back(std::string("no ") + type + " in the scene");
      continue;
    }
    for (std::string& m : unsetFields(*c)) missing.push_back(std::move(m));
  }
  return missing;
}

TEST_F(ShippedScenes, TheTableStartsWithConsentThenTheGame) {
  EXPECT_EQ(content.sceneTable(), (std::vector<std::string>{"Scenes/Consent", "Scenes/Game"}));
}

TEST_F(ShippedScenes, BothBuildWithEverySettingAndBindingInPlace) {
  // Starts capturing before the first load, so the check at the end covers the building of both
  // scenes.
  LogCapture log;
  load(kConsentScene);
  EXPECT_THAT(unsetFieldsOfTypes(engine.scene(), {"Splash"}), ::testing::IsEmpty());
  EXPECT_EQ(validateButtonBindings(root()), "");

  load(kGameScene);
  EXPECT_THAT(unsetFieldsOfTypes(engine.scene(), {"GameManager", "UIManager", "SoundManager", "AdsManager"}), ::testing::IsEmpty());
  EXPECT_EQ(validateButtonBindings(root()), "");
  ASSERT_TRUE(engine.mainCamera());
  EXPECT_EQ(engine.mainCamera()->gameObject().name(), "Main Camera");
  for (const std::string& line : log.lines()) {
    EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("error"))) << "building the scenes logged a problem";
  }
}

TEST_F(ShippedScenes, SoundPlayerClipsAreTheSynthesisedOnesOfTheSameName) {
  load(kGameScene);
  const SoundManager& sound = *engine.scene().findObjectOfType<SoundManager>();
  // Walking the described fields instead of naming them brings a clip field added later under the
  // same rule: the clip's name equals the field's name and its file reads as a WAV.
  for (const FieldInfo* f : sound.typeInfo()->allFields()) {
    if (f->kind != FieldKind::AudioClip) continue;
    const AudioClipPtr clip = std::get<AudioClipPtr>(f->get(sound).value);
    ASSERT_TRUE(clip) << f->name;
    EXPECT_EQ(clip->name, f->name);
    EXPECT_TRUE(readWavInfo(clip->file)) << clip->file;
  }
}

TEST_F(ShippedScenes, PolicyAndStoreAddressesAreOurOwnSecureAddresses) {
  load(kConsentScene);
  press("Canvas/privacyPopup/Panel/PrivacyPolicy");
  load(kGameScene);
  // The screens are switched on by hand, since the test is about the buttons' addresses and not
  // about how a player gets there.
  at("Canvas/StartScreen").setActive(true);
  press("Canvas/StartScreen/MoreGames");
  at("Canvas/RateUsScr").setActive(true);
  press("Canvas/RateUsScr/Panel/RateButton");
  // The recorder belongs to the engine, not to a scene, so the address opened in the consent scene
  // is still listed after the game scene has loaded: three presses, three entries.
  ASSERT_EQ(device.opened().size(), 3u);
  for (const std::string& address : device.opened()) EXPECT_THAT(address, ::testing::StartsWith("https://bullion-dash.example/"));
}

TEST_F(ShippedScenes, ConsentPopupAcceptsOnlineAndMovesOnToTheGame) {
  load(kConsentScene);
  EXPECT_TRUE(at("Canvas/privacyPopup").activeSelf());

  device.overrideNetwork(false);
  press("Canvas/privacyPopup/Panel/AcceptButton");
  // Without this frame the offline check would prove little, because press runs no frames and a
  // scene change might still be waiting.
  runFrames(engine, 1);
  EXPECT_EQ(engine.sceneIndex(), kConsentScene) << "offline, accept does nothing";

  device.overrideNetwork(true);
  tap(canvasPoint("Canvas/privacyPopup/Panel/AcceptButton"));
  runFrames(engine, 1);
  EXPECT_EQ(stored("accept"), 1);
  // Stops here on failure, because the paths below exist under the game's root only.
  ASSERT_EQ(engine.sceneIndex(), kGameScene);
  EXPECT_TRUE(at("Canvas/splashScreen").activeInHierarchy()) << "the loading splash covers the first seconds";
  runSeconds(engine, 3.1f);
  EXPECT_FALSE(at("Canvas/splashScreen").activeSelf());
}

TEST_F(ShippedScenes, ConsentGivenBeforeGoesStraightToTheGame) {
  // Has to be stored before the load, as the scene decides on its first frame.
  engine.store().setInt("accept", 1);
  std::vector<std::string> shown;
  // Records each object that is switched on during the load. Looking at the scene afterwards would
  // not do: by then the game scene has replaced the consent scene, and a popup that flashed up
  // would have left no trace.
  engine.trace().setSink([&](const TraceEvent& e) {
    if (e.kind != "active") return;
    std::string object;
    bool value = false;
    for (const auto& [name, v] : e.fields) {
      if (name == "object") object = std::get<std::string>(v.value);
      if (name == "value") value = std::get<bool>(v.value);
    }
    if (value) shown.push_back(object);
  });
  load(kConsentScene);
  EXPECT_EQ(engine.sceneIndex(), kGameScene) << "on the consent scene's first frame";
  EXPECT_THAT(shown, ::testing::Not(::testing::Contains("privacyPopup")));
}

TEST_F(ShippedScenes, TapAnywhereStartsButTheSettingsButtonSitsAboveIt) {
  load(kGameScene);
  GameManager& game = *engine.scene().findObjectOfType<GameManager>();
  EXPECT_EQ(at("Canvas/HUD/LevelBadge/LevelText").getComponent<Text>()->text, "LEVEL 1");

  // The settings button is tried first, while the level is not started; the later tap beside it
  // starts the level and hides the start screen.
  tap(canvasPoint("Canvas/StartScreen/SettingsButton"));
  EXPECT_FALSE(game.IsStart) << "the settings button takes its own taps";
  EXPECT_TRUE(game.An());

  tap({120, -200});
  EXPECT_TRUE(game.IsStart);
  EXPECT_TRUE(at("Canvas/InGameScreen").activeSelf());
  EXPECT_FALSE(at("Canvas/StartScreen").activeSelf());
}

TEST_F(ShippedScenes, TheRatePromptHoldsTheStartTapAndKeepsItsButtonsAboveWhereItLands) {
  load(kGameScene);
  GameManager& game = *engine.scene().findObjectOfType<GameManager>();
  at("Canvas/RateUsScr").setActive(true);
  // A start tap lands on the lower half of the screen: the hint's hand, the road under the runner.
  for (const Vec2 p : {Vec2(0, -240), Vec2(0, -520), Vec2(-300, -100), Vec2(300, -700), Vec2(0, -900)}) {
    tap(p);
    EXPECT_FALSE(game.IsStart) << "a tap at " << p.x << "," << p.y << " went through the prompt";
    // Both prompt buttons close the prompt, so a prompt still open means that neither was hit.
    EXPECT_TRUE(at("Canvas/RateUsScr").activeSelf()) << "a tap at " << p.x << "," << p.y << " pressed a prompt button";
  }
  EXPECT_EQ(stored("RateUs"), 0);
  tap(canvasPoint("Canvas/RateUsScr/Panel/LaterButton"));
  EXPECT_FALSE(at("Canvas/RateUsScr").activeSelf());
  // The same point as the loop's first tap, which did nothing under the prompt. That it starts the
  // level now shows that the prompt was what held it back.
  tap({0, -240});
  EXPECT_TRUE(game.IsStart);
}

TEST_F(ShippedScenes, SettingsPanelSlidesInAndItsSwitchesFlipKeysAndSprites) {
  load(kGameScene);
  GameObject& panel = at("Canvas/StartScreen/SettingsPanel");
  const float restX = panel.transform().localPosition().x;
  // The canvas is 1080 wide around zero, so its left edge is at -540. Even a point 100 units right
  // of the panel's position must lie beyond it.
  EXPECT_LT(restX + 100, -540) << "the panel waits off the left edge";
  tap(canvasPoint("Canvas/StartScreen/SettingsButton"));
  // Gives the slide time to end. The exact comparison below needs the final position, and so do
  // the taps on the switches, which aim at where the panel is now.
  runSeconds(engine, 0.5f);
  EXPECT_FLOAT_EQ(panel.transform().localPosition().x, restX + 1200);

  const SoundManager& sound = *engine.scene().findObjectOfType<SoundManager>();
  struct Case {
    const char* button;
    const char* key;
    SpritePtr on, off;
  };
  const Case cases[] = {
      {"SoundButtonImage", "Sound", sound.SoundOn, sound.SoundOff},
      {"Bg_Music", "Music", sound.Bg_Musicon, sound.Bg_Musicoff},
      {"VibrationButtonImage", "Vibrate", sound.VibrationOn, sound.VibrationOff},
  };
  // The keys count the other way round from what one might expect: 0, also the state of a fresh
  // store, goes with the "on" sprite and 1 with the "off" sprite. Two taps bring each switch back
  // to where it began.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string path = std::string("Canvas/StartScreen/SettingsPanel/") + c.button;
    const Image& image = *at(path).getComponent<Image>();
    EXPECT_EQ(image.sprite, c.on);
    tap(canvasPoint(path));
    EXPECT_EQ(stored(c.key), 1);
    EXPECT_EQ(image.sprite, c.off);
    tap(canvasPoint(path));
    EXPECT_EQ(stored(c.key), 0);
    EXPECT_EQ(image.sprite, c.on);
  }
  EXPECT_FALSE(engine.scene().findObjectOfType<GameManager>()->IsStart) << "taps on the panel do not start the level";

  tap(canvasPoint("Canvas/StartScreen/SettingsButton"));
  runSeconds(engine, 0.5f);
  EXPECT_FLOAT_EQ(panel.transform().localPosition().x, restX) << "a second press puts it away";
}

TEST_F(ShippedScenes, WinScreenShowsNextAfterTheClaimAndTheTripleClaimFliesCoinsHome) {
  load(kGameScene);
  at("Canvas/GameWinScreen").setActive(true);
  GameObject& next = at("Canvas/GameWinScreen/ClaimNext");
  EXPECT_FALSE(next.activeSelf());
  at("Canvas/GameWinScreen/WinClaim_Btn").setActive(true);  // as the claim step shows it
  // Brackets the delay: still hidden 1.4 seconds after the claim button shows, visible at 1.6.
  runSeconds(engine, 1.4f);
  EXPECT_FALSE(next.activeSelf());
  runSeconds(engine, 0.2f);
  EXPECT_TRUE(next.activeSelf());

  // With no video loaded the claim pays nothing and says so for a moment.
  GameObject& coins = at("Canvas/BarInstiate_Parent");
  LogCapture log;
  press("Canvas/GameWinScreen/WinClaim_Btn");
  EXPECT_TRUE(log.contains("Reward function call...")) << "the triple claim asks for a rewarded video";
  EXPECT_EQ(coins.transform().childCount(), 0u);
  GameObject& note = at("Canvas/GameWinScreen/NoVideoNote");
  EXPECT_TRUE(note.activeInHierarchy());
  EXPECT_EQ(note.transform().find("Label")->gameObject().getComponent<Text>()->text, "No video available");
  runSeconds(engine, 2.1f);
  EXPECT_FALSE(note.activeSelf());
  EXPECT_EQ(stored("CoinBarUp"), 0);

  press("Canvas/GameWinScreen/ClaimNext");
  // A win moves "Stage" from 0 to 1, whereas a retry leaves it at 0.
  EXPECT_EQ(stored("Stage"), 1);
  EXPECT_FALSE(at("Canvas/GameWinScreen").activeSelf());
  EXPECT_TRUE(at("Canvas/StartScreen").activeSelf());
}

TEST_F(ShippedScenes, CoinTotalStartsAtTheStoredTotal) {
  // Stored before the load, so that the scene finds it when it fills in the text.
  engine.store().setInt("CoinBarUp", 1234);
  load(kGameScene);
  EXPECT_EQ(at("Canvas/HUD/CoinTotal/CoinBarUp").getComponent<Text>()->text, "1234");
}

TEST_F(ShippedScenes, ResultAndPromptButtonsReachTheirOperations) {
  load(kGameScene);
  struct Case {
    const char* screen;
    const char* button;
    std::function<void()> check;
  };
  // The order counts: "Later" expects "RateUs" to be 0 still, and "Rate" sets it to 1 for the rest
  // of the test.
  const Case cases[] = {
      {"Canvas/GameOverScreen", "Canvas/GameOverScreen/RetryButton",
       [&] {
         EXPECT_FALSE(at("Canvas/GameOverScreen").activeSelf());
         EXPECT_EQ(stored("Stage"), 0) << "a retry keeps the level";
       }},
      {"Canvas/RateUsScr", "Canvas/RateUsScr/Panel/LaterButton",
       [&] {
         EXPECT_FALSE(at("Canvas/RateUsScr").activeSelf());
         EXPECT_EQ(stored("RateUs"), 0);
       }},
      {"Canvas/RateUsScr", "Canvas/RateUsScr/Panel/RateButton",
       [&] {
         EXPECT_FALSE(at("Canvas/RateUsScr").activeSelf());
         EXPECT_EQ(stored("RateUs"), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Shown anew for each case, because the press before it may have closed the same screen.
    at(c.screen).setActive(true);
    press(c.button);
    c.check();
  }
  for (const char* skip : {"Canvas/InGameScreen/SkipLevel", "Canvas/GameOverScreen/LoseSkipLevel"}) {
    SCOPED_TRACE(skip);
    at("Canvas/InGameScreen").setActive(true);
    at("Canvas/GameOverScreen").setActive(true);
    // A new capture for each button, so the line logged by the first skip cannot pass for the
    // second's.
    LogCapture log;
    press(skip);
    EXPECT_TRUE(log.contains("Reward function call...")) << "the skip asks for a rewarded video";
  }
}

}  // namespace
}  // namespace bd::testing
