#pragma once
// The game scene's shell built in code for behaviour tests: an engine with the headless audio,
// vibration and device, level templates and skies made on request, the main camera, the screens
// controller with its screens, the sound player with its sources, clips and buttons, and the game
// controller. Tests add only the pieces they need and read what the player or the trace sees.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "platform/audio/audio.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/bindings/headless/vibration_recorder.h"
#include "platform/engine.h"
#include "platform/render/rendering.h"
#include "platform/ui/ui.h"
#include "screens/coin_bar.h"
#include "screens/ui_manager.h"

namespace bd::testing {

// "Levels/Level n" (n 1..21) is one object named "Level n" holding a "Runner"; "Levels/Mats/Sunsetn"
// a sky material; animation controllers are the game's own files. Everything else is missing, and
// so is the template numbered `missing`.
class LevelResources : public Resources {
 public:
  int missing = 0;
  std::string readingAhead;  // the template asked to be read ahead, until a stop
  std::string read;          // the template that templateIfRead hands out (none: empty)
  std::vector<std::string> aheadSteps;  // what each step of the reading ahead was asked to read

  void readAhead(const std::string& path) override { readingAhead = path; }
  void stopReadingAhead() override { readingAhead.clear(); }
  bool stepAhead() override {
    if (!readingAhead.empty()) aheadSteps.push_back(readingAhead);
    return false;
  }

  TemplatePtr templateIfRead(const std::string& path) override { return path == read ? loadTemplate(path) : nullptr; }

  TemplatePtr loadTemplate(const std::string& path) override {
    const int n = numberAfter(path, "Levels/Level ");
    if (n < 1 || n > 21 || n == missing) throw ContentError(path + ": no such template");
    auto t = std::make_shared<Template>();
    t->path = path;
    t->root.name = "Level " + std::to_string(n);
    TemplateNode runner;
    runner.name = "Runner";
    runner.position = Vec3(0, 0, 5);
    t->root.children.push_back(runner);
    return t;
  }
  MaterialPtr loadMaterial(const std::string& path) override {
    const int n = numberAfter(path, "Levels/Mats/Sunset");
    if (n < 1 || n > 21) throw ContentError(path + ": no such material");
    auto m = std::make_shared<Material>();
    m->name = path;
    m->shader = ShaderKind::Sky;
    return m;
  }
  AudioClipPtr loadClip(const std::string& p) override { throw ContentError(p + ": no such clip"); }
  SpritePtr loadSprite(const std::string& p) override { throw ContentError(p + ": no such sprite"); }
  TemplatePtr loadScene(int) override { throw ContentError("no scenes"); }
  std::string loadText(const std::string& path, const std::string& extension) override {
    std::ifstream in(std::string(BD_SOURCE_DIR) + "/content/" + path + extension);
    if (!in) throw ContentError(path + extension + ": file not found");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  // The decimal number that makes up the rest of path after prefix, or -1.
  static int numberAfter(const std::string& path, const std::string& prefix) {
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return -1;
    const std::string rest = path.substr(prefix.size());
    if (rest.find_first_not_of("0123456789") != std::string::npos || rest[0] == '0') return -1;
    return std::stoi(rest);
  }
};

// Sets a described field the way content does (private fields included).
inline void setField(Component& c, const std::string& name, FieldValue::Scalar value) {
  const FieldInfo* f = c.typeInfo()->field(name);
  if (!f || !f->set) throw std::invalid_argument("no settable field " + name);
  f->set(c, FieldValue{std::move(value), false, {}});
}
template <class T>
T getField(const Component& c, const std::string& name) {
  return std::get<T>(c.typeInfo()->field(name)->get(c).value);
}

// A trace event as one line: the kind, then each field as name=value, in order.
inline std::string describeEvent(const TraceEvent& e) {
  std::string out = e.kind;
  for (const auto& [name, v] : e.fields) {
    out += " " + name + "=";
    if (auto* s = std::get_if<std::string>(&v.value)) out += *s;
    else if (auto* b = std::get_if<bool>(&v.value)) out += *b ? "true" : "false";
    else if (auto* i = std::get_if<int64_t>(&v.value)) out += std::to_string(*i);
    else if (auto* d = std::get_if<double>(&v.value)) {
      std::ostringstream s;
      s << *d;
      out += s.str();
    } else out += "null";
  }
  return out;
}

class GameShell : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.scene();
  HeadlessAudio& audio = engine.addModule<HeadlessAudio>();
  HeadlessVibration& vibration = engine.addModule<HeadlessVibration>();
  HeadlessDevice& device = engine.addModule<HeadlessDevice>(engine);
  LevelResources resources;
  std::vector<TraceEvent> events;

  GameShell() {
    engine.setResources(&resources);
    engine.trace().setSink([this](const TraceEvent& e) { events.push_back(e); });
  }

  KeyValueStore& store() { return engine.store(); }
  void frames(int n) { runFrames(engine, n); }
  void seconds(float s) { runSeconds(engine, s); }
  int64_t frame() const { return const_cast<Engine&>(engine).clock().frameCount(); }

  // Every event of a kind since `from` (an index into events), as lines.
  std::vector<std::string> lines(const std::string& kind, size_t from = 0) const {
    std::vector<std::string> out;
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].kind == kind) out.push_back(describeEvent(events[i]));
    return out;
  }
  // The frame of the first event of that kind whose line contains `fragment`, or -1.
  int64_t frameOf(const std::string& kind, const std::string& fragment, size_t from = 0) const {
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].kind == kind && describeEvent(events[i]).find(fragment) != std::string::npos) return events[i].frame;
    return -1;
  }

  // ---- the main camera ----
  GameObject* cameraObject = nullptr;
  Camera& addCamera() {
    cameraObject = &scene.createObject("Main Camera");
    cameraObject->setTag("MainCamera");
    Camera& c = cameraObject->addComponent<Camera>();
    c.fieldOfView = 45.0f;
    return c;
  }

  // ---- the screens controller ----
  UIManager* ui = nullptr;
  GameObject* canvas = nullptr;
  GameObject* screen(const char* name) { return scene.find(name) ? scene.find(name) : inactive(name); }
  GameObject* inactive(const char* name) {
    for (GameObject* o : scene.allObjects())
      if (o->name() == name) return o;
    return nullptr;
  }
  Text& textObject(const char* name, GameObject& parent) {
    return scene.createObject(name, &parent.transform()).addComponent<Text>();
  }
  UIManager& addUIManager() {
    canvas = &scene.createObject("Canvas");
    canvas->addComponent<Canvas>();
    UIManager& u = canvas->addComponent<UIManager>();
    ui = &u;
    auto object = [&](const char* name, bool active) {
      GameObject& o = scene.createObject(name, &canvas->transform());
      o.setActive(active);
      return &o;
    };
    u.StartScreen = object("StartScreen", false);
    u.InGameScreen = object("InGameScreen", false);
    u.GameWinScreen = object("GameWinScreen", false);
    u.GameOverScreen = object("GameOverScreen", false);
    u.RateUsScr = object("RateUsScr", false);
    u.NoInternetNotice = object("NoInternetNotice", false);
    u.SkipButton = &scene.createObject("SkipLevel", &u.InGameScreen->transform());
    u.NoVideoNote = &scene.createObject("NoVideoNote", &u.GameWinScreen->transform());
    u.NoVideoNote->setActive(false);
    u.splashScreen = object("splashScreen", false);
    u.splashloading = &scene.createObject("splashloading", &u.splashScreen->transform()).addComponent<Image>();
    u.LevelText = &textObject("LevelText", *u.StartScreen);
    u.ClaimNext = &object("ClaimNext", true)->transform();
    GameObject& destination = *object("CoinIcon", true);
    destination.transform().setLocalPosition(Vec3(400, 850, 0));
    u.Win_Coin_Destination = &destination.transform();
    setField(u, "CoinBarUp", &textObject("CoinBarUp", *canvas).gameObject());
    setField(u, "CoinBar_WinScreen", &textObject("CoinBar_WinScreen", *u.GameWinScreen).gameObject());
    GameObject& start = *object("Win_Coin_startPoint", true);
    start.transform().setLocalPosition(Vec3(0, -200, 0));
    setField(u, "Win_Coin_startPoint", &start);
    setField(u, "BarInstiate_Parent", object("BarInstiate_Parent", true));
    setField(u, "WinClaim_Btn", object("WinClaim_Btn", false));
    auto coin = std::make_shared<Template>();
    coin->path = "coin image";
    coin->root.name = "CoinImage";
    coin->root.components.push_back(ComponentSpec{"CoinBar", [] { return std::make_unique<CoinBar>(); }, nullptr});
    setField(u, "win_screenImage", TemplatePtr(coin));
    return u;
  }
  Text& uiText(const char* field) { return *screen(field)->getComponent<Text>(); }

  // ---- the sound player ----
  SoundManager* sound = nullptr;
  static AudioClipPtr clip(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    return c;
  }
  static SpritePtr sprite(const std::string& name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
  }
  SoundManager& addSoundManager(const char* name = "SoundManager") {
    GameObject& o = scene.createObject(name);
    SoundManager& s = o.addComponent<SoundManager>();
    auto source = [&](const char* sourceName) { return &scene.createObject(sourceName, &o.transform()).addComponent<AudioSource>(); };
    s.audiosource = source("audiosource");
    s.BackGround_AudioSource = source("BackGround_AudioSource");
    s.Pool_AudioSource = source("Pool_AudioSource");
    // Every clip named after its field.
    for (const FieldInfo* f : s.typeInfo()->allFields())
      if (f->kind == FieldKind::AudioClip) setField(s, f->name, clip(f->name));
      else if (f->kind == FieldKind::Sprite) setField(s, f->name, sprite(f->name));
    auto image = [&](const char* imageName) { return &scene.createObject(imageName, &o.transform()).addComponent<Image>(); };
    s.SoundButtonImage = image("SoundButtonImage");
    s.VibrationButtonImage = image("VibrationButtonImage");
    s.Bg_Music = image("Bg_Music");
    if (!sound) sound = &s;
    return s;
  }

  // ---- the game controller ----
  GameManager* game = nullptr;
  GameObject* gameObject = nullptr;
  // The camera, screens, sound player and game controller, as the game scene holds them.
  GameManager& addGameManager() {
    if (!cameraObject) addCamera();
    if (!ui) addUIManager();
    if (!sound) addSoundManager();
    gameObject = &scene.createObject("GameManager");
    game = &gameObject->addComponent<GameManager>();
    game->Campos = Vec3(0, 6, -8);
    game->Camrotation = Vec3(20, 0, 0);
    return *game;
  }
  // The current level instance's object ("Level n"), or null.
  GameObject* levelObject() const { return game && game->level ? &game->level->gameObject() : nullptr; }
  GameObject* holder() const { return scene.find("GenerateLevels"); }
};

}  // namespace bd::testing
