#pragma once
// A runner with a gold stack and a wealth value on a short straight track that ends in the shipped
// finish area (content/Prefabs/FinishArea), with the sound player, a small win screen and the
// physics worlds: everything the finish, the stair climb and the finales talk to. Sounds are read
// from the headless audio recorder, animation triggers and shown screens from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "content/content_fixture.h"
#include "flow/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/bindings/box2d/box2d_physics.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/bindings/headless/vibration_recorder.h"
#include "platform/content/src/content_loader.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/rendering.h"
#include "runner/player.h"
#include "screens/ui_manager.h"

namespace bd::testing {

struct FinishSetup {
  int tiles = 10;
  int wealth = 10;
  float areaYaw = 0;  // heading of the finish area (only for tests that never cross the line)
  bool music = true;
};

// The level around the finish area: runner, track, camera, sound player, win screen.
inline std::string finishFixtureScene(const FinishSetup& s) {
  std::string tiles;
  for (int k = 1; k <= 145; ++k)
    tiles += ",{\"name\":\"Tile " + std::to_string(k) + "\",\"active\":false,\"position\":[0," + std::to_string(0.1f * k) + ",0]}";
  std::string looks;
  for (int k = 0; k < 5; ++k) looks += std::string(k ? "," : "") + "{\"name\":\"Look " + std::to_string(k) + "\",\"children\":[{\"name\":\"Power\"}]}";
  return R"({"template": {"name": "Fixture", "children": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 5, -10], "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Game", "components": [{"type": "GameManager", "enabled": false, "IsStart": true}]},
  {"name": "Sound", "components": [{"type": "SoundManager",
     "audiosource": "Sound/Effects", "BackGround_AudioSource": "Sound/Music", "Pool_AudioSource": "Sound/Pool",
     "WinSound": "Clips/WinSound", "Clap": "Clips/Clap", "StairWailLast": "Clips/StairWailLast", "LoseSound": "Clips/LoseSound",
     "Coinsnd": "Clips/Coinsnd", "X2Kiss": "Clips/X2Kiss", "X5BedKiss": "Clips/X5BedKiss", "firstbackground": "Clips/firstbackground",
     "PoorHoboBg": "Clips/PoorHoboBg", "DecentRichBg": "Clips/DecentRichBg", "Pool_Bg": "Clips/Pool_Bg", "Disco_Bg": "Clips/Disco_Bg",
     "X2Bg": "Clips/X2Bg", "Pool_Foot": "Clips/Pool_Foot", "LoveBgX5": "Clips/LoveBgX5",
     "SoundButtonImage": "Sound/Buttons", "VibrationButtonImage": "Sound/Buttons", "Bg_Music": "Sound/Buttons"}],
   "children": [
    {"name": "Effects", "components": [{"type": "AudioSource"}]},
    {"name": "Music", "components": [{"type": "AudioSource", "loop": true}]},
    {"name": "Pool", "components": [{"type": "AudioSource", "loop": true}]},
    {"name": "Buttons", "components": [{"type": "Image"}]}]},
  {"name": "UI", "components": [{"type": "Canvas"}, {"type": "UIManager",
     "CoinBarUp": "UI/Total", "CoinBar_WinScreen": "UI/Win/Reward", "win_screenImage": "Prefabs/FixtureCoin",
     "Win_Coin_startPoint": "UI/CoinStart", "BarInstiate_Parent": "UI/Coins", "Win_Coin_Destination": "UI/Total",
     "WinClaim_Btn": "UI/Win/Claim", "GameWinScreen": "UI/Win", "GameOverScreen": "UI/Lose"}],
   "children": [
    {"name": "Total", "components": [{"type": "Text"}]},
    {"name": "CoinStart"}, {"name": "Coins"},
    {"name": "Win", "active": false, "children": [{"name": "Reward", "components": [{"type": "Text"}]}, {"name": "Claim", "active": false}]},
    {"name": "Lose", "active": false}]},
  {"name": "Track", "components": [{"type": "LevelPath", "points": [[0, 0, -2], [0, 0, 10], [0, 0, 30], [0, 0, 60]]}]},
  {"name": "Runner", "position": [0, 0, -2], "components": [
     {"type": "Rigidbody", "useGravity": false, "constraints": "FreezeRotation"},
     {"type": "Player", "speed": 10, "child": "Runner/Body", "Anim": "Runner/Body/Model", "levelPath": "Track",
      "GoldBartiles_Parent": "Runner/Body/Stack", "Changeable_Playerparent": "Runner/Body/Looks", "Power_Mat": "Materials/PowerGauge",
      "particale_GoldBar": "Prefabs/FixtureBurst", "GoldTile_Value": )" +
         std::to_string(s.tiles) + R"(, "Player_Changevalue": )" + std::to_string(s.wealth) + R"(,
      "Tiles_Parent": "FinishArea/Tiles_Parent", "Stepobject": "Prefabs/Finish/StepObject", "StepsParent": "FinishArea/StepsParent",
      "BarParent": "FinishArea/BarParent", "Path_2x": "FinishArea/Path_2x", "Path_3x": "FinishArea/Path_3x", "Path_4x": "FinishArea/Path_4x",
      "Path_5x": "FinishArea/Path_5x", "Path4x_2": "FinishArea/Path4x_2", "x20Pool": "FinishArea/x20Pool",
      "Last_AnimGirls": "FinishArea/Last_AnimGirls", "Gauge_Meter": "FinishArea/Gauge_Meter", "Last_Pos": "FinishArea/Last_Pos",
      "Reverse_Pos": "FinishArea/Reverse_Pos"}],
   "children": [{"name": "Body", "components": [
       {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
       {"type": "BoxCollider", "size": [0.8, 1.8, 0.8], "center": [0, 0.9, 0]}],
     "children": [
       {"name": "Model", "components": [{"type": "Animator", "controller": "Animators/Runner"}, {"type": "RagDoll"}]},
       {"name": "Stack", "position": [0, 1, -0.4], "children": [{"name": "Base"})" +
         tiles + R"(]},
       {"name": "Looks", "children": [)" +
         looks + R"(]}]}]},
  {"template": "Prefabs/FinishArea", "name": "FinishArea", "rotation": [0, )" +
         std::to_string(s.areaYaw) + R"(, 0]}
]}})";
}

class FinishFixture : public ::testing::Test {
 protected:
  std::vector<TraceEvent> trace;  // outlives the engine, whose shutdown may still record
  TempContent temp;
  std::unique_ptr<ContentResources> content;
  Engine engine;
  HeadlessAudio& audio = engine.addModule<HeadlessAudio>(HeadlessAudio::History::Kept);
  HeadlessVibration& vibration = engine.addModule<HeadlessVibration>();
  BulletPhysics& physics = engine.addModule<BulletPhysics>();
  Box2DPhysics& physics2d = engine.addModule<Box2DPhysics>();
  Player* player = nullptr;
  UIManager* ui = nullptr;

  void build(const FinishSetup& s = {}) {
    temp.write("Scenes/FinishFixture.json", finishFixtureScene(s));
    temp.write("Prefabs/FixtureBurst.json", R"({"template": {"name": "Burst"}})");
    temp.write("Prefabs/FixtureCoin.json", R"({"template": {"name": "Coin", "components": [{"type": "Image"}, {"type": "CoinBar"}]}})");
    content = std::make_unique<ContentResources>(ContentResources::baseRoots({temp.root()}), baseClipsDir());
    engine.setResources(content.get());
    engine.trace().setSink([this](const TraceEvent& e) { trace.push_back(e); });
    if (!s.music) engine.store().setInt("Music", 1);
    engine.scene().instantiate(*content->loadTemplate("Scenes/FinishFixture"));
    player = engine.scene().findObjectOfType<Player>();
    ui = engine.scene().findObjectOfType<UIManager>();
    for (int k = 1; k <= s.tiles; ++k) player->GoldBartiles_Parent->child(k)->gameObject().setActive(true);
    frames(1);
  }

  void frames(int n) { runFrames(engine, n); }
  void seconds(float s) { runSeconds(engine, s); }
  // Runs frames until the condition holds; false after the limit.
  bool runUntil(const std::function<bool()>& done, float limitSeconds) {
    for (int i = 0; i < static_cast<int>(limitSeconds * 60.0f); ++i) {
      if (done()) return true;
      frames(1);
    }
    return done();
  }
  // Runs until the runner has crossed the finish line; the frame of the crossing has run.
  void crossFinishLine() { ASSERT_TRUE(runUntil([this] { return player->isFinish; }, 2.0f)) << "the runner never reached the finish line"; }
  double now() { return engine.clock().time(); }

  GameObject& area() { return *engine.scene().find("FinishArea"); }
  Transform& stair(int i) { return *player->Tiles_Parent->transform().child(i); }
  Vec3 bodyPosition() { return player->child->position(); }

  // Animation triggers fired on an object, in order.
  std::vector<std::string> triggers(const std::string& object) const {
    std::vector<std::string> out;
    for (const TraceEvent& e : trace) {
      if (e.kind != "anim") continue;
      std::string who, trigger;
      for (const auto& [k, v] : e.fields) {
        if (k == "object") who = std::get<std::string>(v.value);
        if (k == "trigger") trigger = std::get<std::string>(v.value);
      }
      if (who == object && !trigger.empty()) out.push_back(trigger);
    }
    return out;
  }
  size_t traceCount(const std::string& kind, const std::string& value = "") const {
    return static_cast<size_t>(std::count_if(trace.begin(), trace.end(), [&](const TraceEvent& e) {
      if (e.kind != kind) return false;
      if (value.empty()) return true;
      for (const auto& [k, v] : e.fields)
        if (const auto* s = std::get_if<std::string>(&v.value); s && *s == value) return true;
      return false;
    }));
  }
  // Clips started on a source ("play" and "oneshot"), in order.
  std::vector<std::string> clips(const std::string& source) const {
    std::vector<std::string> out;
    for (const HeadlessAudio::Event& e : audio.events())
      if (e.source == source && e.action != "stop") out.push_back(e.clip);
    return out;
  }
  size_t clipCount(const std::string& source, const std::string& clip) const {
    const auto all = clips(source);
    return static_cast<size_t>(std::count(all.begin(), all.end(), clip));
  }
  bool winShown() const { return ui->GameWinScreen->activeSelf(); }
  // Game time of the first time a trigger was fired on an object; negative when never.
  double triggerTime(const std::string& object, const std::string& trigger) const {
    for (const TraceEvent& e : trace) {
      if (e.kind != "anim") continue;
      bool who = false, what = false;
      for (const auto& [k, v] : e.fields) {
        const auto* text = std::get_if<std::string>(&v.value);
        if (k == "object" && text && *text == object) who = true;
        if (k == "trigger" && text && *text == trigger) what = true;
      }
      if (who && what) return e.time;
    }
    return -1;
  }

  // ---- The needle gauge ----
  // A run that reaches the top stair, up to the frame the gauge is shown.
  void reachGauge(FinishSetup s = {60, 90}) {
    build(s);
    crossFinishLine();
    ASSERT_TRUE(runUntil([this] { return player->Gauge_Meter->activeSelf(); }, 11.0f)) << "the gauge was never shown";
  }
  Transform& needle() { return *player->Gauge_Meter->transform().find("Dial/Needle"); }
  void tap() {
    engine.input().feedDown(Vec2(540, 1200));
    frames(1);
    engine.input().feedUp();
  }
  // Taps, then holds the stopped needle at an angle (degrees from straight up, to the left
  // positive) until the 2D physics has reported what it overlaps.
  void tapWithNeedleAt(float angle) {
    tap();
    needle().setLocalEulerAngles(Vec3(0, 0, angle));
    frames(3);
  }
  int pathsChosen() const { return player->X2 + player->X3 + player->X4 + player->X5; }
};

}  // namespace bd::testing
