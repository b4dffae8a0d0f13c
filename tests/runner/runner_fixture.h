/*
 * Builds a whole runner scene in memory and gives tests one object to drive it with and read it
 * through. The constructor wires up the engine, screens, sounds and level. After that, tests act
 * by stepping frames, feeding the pointer, or handing a collider straight to the runner's trigger
 * handlers, which needs no physics world. What happened is read back in two ways: from live scene
 * state such as tiles, looks and gauges, and from the list of trace events collected since
 * construction. To look at one action alone, take mark() before it and pass that index to the
 * reading method.
 */
#pragma once
// A runner on a short track, built in code: the engine with the headless sound, vibration and
// device (and, when asked, the Bullet world), a game controller, the screens, the sound player, and
// a runner with its sideways body, model, ragdoll limbs, five looks, a gold stack of 145 tiles and
// score text templates. Tests drive it frame by frame and read what a player or the trace would see.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/bindings/headless/vibration_recorder.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/physics/physics.h"
#include "platform/render/rendering.h"
#include "platform/services/store.h"
#include "platform/ui/ui.h"
#include "runner/changeable_player.h"
#include "runner/enter.h"
#include "runner/player.h"
#include "runner/rag_doll.h"
#include "screens/ui_manager.h"

namespace bd::testing {

// Tiles that can be gained. The stack has one child more than this, because child 0 is a base that
// does not count; loops over tiles therefore run from 1 to 145 inclusive.
inline constexpr int kStackTiles = 145;

// Tests fill this with designated initialisers, so the fields must be named in the order they are
// declared here. Tiles and wealth are set independently and the rig does not require them to
// agree.
struct RunnerSetup {
  int tiles = 0;   // GoldTile_Value, with tiles 1..tiles switched on
  int wealth = 0;  // Player_Changevalue, with its look switched on (look 0 for no wealth)
  // When false, a test reports contacts itself through enter() and leave(); when true, Bullet is
  // added and contacts can come from real overlaps.
  bool physics = false;
  // Control points of the level path; the default runs 40 units along +z, turns right and runs
  // 40 units along +x.
  std::vector<Vec3> path{{0, 0, 0}, {0, 0, 40}, {10, 0, 50}, {50, 0, 50}};
};

// The index is the tier, and the same index is used for looks, gauge, lookBurst and the playerNo
// of a look's record.
inline const char* const kLookNames[5] = {"Tramp", "Poor", "Decent", "Rich", "Millionaire"};

// A template whose root has no components. The name goes on the root too, which is how named()
// finds the spawned copies.
inline TemplatePtr plainTemplate(const std::string& name) {
  auto t = std::make_shared<Template>();
  t->path = name;
  t->root.name = name;
  return t;
}

// Like plainTemplate, but with a TextMesh on the root so that tests can read the text shown. The
// component is given as a factory, so a new TextMesh is made on each call.
inline TemplatePtr textTemplate(const std::string& name) {
  auto t = std::make_shared<Template>();
  t->path = name;
  t->root.name = name;
  t->root.components.push_back(ComponentSpec{"TextMesh", [] { return std::make_unique<TextMesh>(); }, nullptr});
  return t;
}

// Must stay where it was constructed: the trace sink holds its address. The raw pointers refer to
// objects in the engine's scene, so hold a Ref instead to anything that may be destroyed during a
// test.
class RunnerRig {
 public:
  // The trace sink is set before any object is built, so events raised while building are recorded
  // too. The screens come before the game manager because the manager is given the UIManager
  // pointer.
  explicit RunnerRig(RunnerSetup setup = {}) : setup_(std::move(setup)) {
    engine.setStore(makeMemoryStore());
    engine.trace().setSink([this](const TraceEvent& e) { events.push_back(e); });
    if (setup_.physics) engine.addModule<BulletPhysics>();
    buildScreens();
    buildSoundPlayer();
    buildGameManager();
    GameObject& camera = scene.createObject("Main Camera");
    camera.setTag("MainCamera");
    camera.transform().setPosition(Vec3(0, 6, -8));
    mainCamera = &camera.addComponent<Camera>();
    buildLevel();
  }

  // ---- Driving --------------------------------------------------------------------------------

  void frames(int n) { runFrames(engine, n); }
  void seconds(float s) { runSeconds(engine, s); }
  // The player's first tap on the start screen.
  void tap() { gameManager->TapFunction(); }
  // One frame with the finger dragged by dx pixels (a press first when it is not down yet).
  void drag(float dx) {
    // The finger stays down between calls, so repeated drags form one gesture until release(). For
    // example, thirty calls with -4 move it 120 pixels to the left over thirty frames.
    if (!engine.input().pointerHeld()) engine.input().feedDown(Vec2(540, 1500));
    engine.input().feedMove(dx);
    frames(1);
  }
  // The frame after the lift lets the runner see the release before the test goes on.
  void release() {
    engine.input().feedUp();
    frames(1);
  }

  // A trigger volume in the level at a world position.
  Collider& volume(const std::string& tag, const Vec3& position = Vec3(0.0f), const Vec3& size = Vec3(1.0f)) {
    // The position is set after parenting and is in world space. The extent goes into the
    // collider's size, and the object's scale is left alone.
    GameObject& o = scene.createObject(tag + "Volume", &level->transform());
    o.setTag(tag);
    o.transform().setPosition(position);
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    return box;
  }
  // A volume tagged "Enter" that also carries the Enter data. The hurdle tests use No 0 for
  // knock-back along z and No 1 for knock-back along x.
  Collider& marker(int no, float rotation, const Vec3& position = Vec3(0.0f), const Vec3& size = Vec3(1.0f)) {
    Collider& c = volume("Enter", position, size);
    Enter& e = c.gameObject().addComponent<Enter>();
    e.No = no;
    e.Rotation = rotation;
    return c;
  }
  // The runner's body entering or leaving a volume, as the physics world reports it.
  void enter(Collider& c) { player->onTriggerEnter(c); }
  // Pair this with enter(). The runner has two colliders, so a volume entered twice has to be left
  // twice before it can act again.
  void leave(Collider& c) { player->onTriggerExit(c); }

  // ---- What can be seen ----------------------------------------------------------------------

  float fill(int tier) const { return gauge[tier]->getFloat("_Fill"); }
  // Reads whichever gauge the runner points at now, and that changes with the look. Across a
  // change of look, use fill() with a fixed tier, or two readings will come from different
  // materials.
  float powerFill() const { return player->Power_Mat->getFloat("_Fill"); }
  // Child k is tile k, because the tiles are created in order. This reads the tile's own switch,
  // whatever the state of its parents.
  bool tileOn(int k) const { return stack->child(k)->gameObject().activeSelf(); }
  // Starts at 1 to skip the base tile, so the result can be compared directly with GoldTile_Value.
  int tilesOn() const {
    int n = 0;
    for (int k = 1; k <= kStackTiles; ++k) n += tileOn(k);
    return n;
  }
  // The look switched on, -1 for none, -2 for more than one.
  int activeLook() const {
    // The first active look stores its index and a further one turns it into -2, which then
    // sticks. With looks 0 and 1 on, the value goes -1, 0, -2.
    int found = -1;
    for (int i = 0; i < 5; ++i)
      if (looks[i]->activeSelf()) found = found == -1 ? i : -2;
    return found;
  }
  // Triggers fired on the runner's animator, in order, from event index `from` on.
  std::vector<std::string> triggers(size_t from = 0) const { return fieldOf("anim", "trigger", from, "Model"); }
  // One-shot effects played by the sound player, in order.
  std::vector<std::string> effects(size_t from = 0) const {
    std::vector<std::string> out;
    for (size_t i = from; i < events.size(); ++i) {
      const TraceEvent& e = events[i];
      if (e.kind != "audio" || text(e, "action") != "oneshot") continue;
      out.push_back(text(e, "clip"));
    }
    return out;
  }
  // Every traced effect of the kinds a player notices, as "sound:<clip>", "vibrate", "anim:<trigger>".
  std::vector<std::string> feedback(size_t from = 0) const {
    // One list for the three kinds, in the order they were traced, so a test can check that a
    // vibration came before a sound. Audio events other than one-shots are skipped, as are
    // animator events from objects other than "Model".
    std::vector<std::string> out;
    for (size_t i = from; i < events.size(); ++i) {
      const TraceEvent& e = events[i];
      if (e.kind == "audio" && text(e, "action") == "oneshot") out.push_back("sound:" + text(e, "clip"));
      if (e.kind == "vibrate") out.push_back("vibrate");
      if (e.kind == "anim" && text(e, "object") == "Model" && !text(e, "trigger").empty())
        out.push_back("anim:" + text(e, "trigger"));
    }
    return out;
  }
  // The index the next event will get. The rig does not clear the list, so earlier marks stay
  // valid.
  size_t mark() const { return events.size(); }
  // Objects already marked for destruction are left out even while the scene still lists them.
  std::vector<GameObject*> named(const std::string& name) const {
    std::vector<GameObject*> out;
    for (GameObject* o : scene.allObjects())
      if (o->name() == name && !o->destroyPending()) out.push_back(o);
    return out;
  }
  // Counts from construction on, with no starting index, so writes made while building would show
  // up as well.
  int storeWrites() const {
    int n = 0;
    for (const TraceEvent& e : events) n += e.kind == "store";
    return n;
  }

  // Gives an empty string both when the field is absent and when its value is not a string, so
  // callers can treat the two alike.
  static std::string text(const TraceEvent& e, const std::string& field) {
    for (const auto& [k, v] : e.fields)
      if (k == field)
        if (const auto* s = std::get_if<std::string>(&v.value)) return *s;
    return "";
  }

  // ---- The objects ---------------------------------------------------------------------------

  std::vector<TraceEvent> events;  // outlives the engine, whose shutdown may still trace
  // Declared before the engine, so it exists before the engine starts and is destroyed after it.
  LogCapture log;
  // The scene reference and the modules below initialise from this member, so it has to be
  // declared ahead of them. They are ready before the constructor body runs.
  Engine engine;
  Scene& scene = engine.scene();
  HeadlessAudio& audio = engine.addModule<HeadlessAudio>();
  HeadlessVibration& vibration = engine.addModule<HeadlessVibration>();
  HeadlessDevice& device = engine.addModule<HeadlessDevice>(engine);

  GameManager* gameManager = nullptr;
  UIManager* ui = nullptr;
  SoundManager* sound = nullptr;
  Camera* mainCamera = nullptr;
  GameObject* level = nullptr;
  LevelPath* path = nullptr;
  Player* player = nullptr;
  Transform* body = nullptr;  // the runner's sideways child
  GameObject* model = nullptr;
  Animator* anim = nullptr;
  RagDoll* ragDoll = nullptr;
  std::vector<Rigidbody*> limbs;
  std::vector<Collider*> limbColliders;
  BoxCollider* box = nullptr;
  CapsuleCollider* capsule = nullptr;
  Rigidbody* rb = nullptr;
  Transform* stack = nullptr;
  GameObject* looks[5] = {};
  MaterialPtr gauge[5];
  TemplatePtr lookBurst[5];
  TemplatePtr positive = textTemplate("PositiveText"), negative = textTemplate("NegativeText");
  TemplatePtr piece = plainTemplate("TilePiece"), sparkle = plainTemplate("Sparkle"),
              hitBurst = plainTemplate("HitBurst");

 private:
  AudioClipPtr clip(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    return c;
  }
  Image& image(const std::string& name) { return scene.createObject(name).addComponent<Image>(); }

  void buildScreens() {
    GameObject& canvas = scene.createObject("Canvas");
    ui = &canvas.addComponent<UIManager>();
    ui->StartScreen = &scene.createObject("StartScreen", &canvas.transform());
    ui->InGameScreen = &scene.createObject("InGameScreen", &canvas.transform());
    ui->GameWinScreen = &scene.createObject("GameWinScreen", &canvas.transform());
    ui->GameOverScreen = &scene.createObject("GameOverScreen", &canvas.transform());
    // Leaves the start screen as the one shown, which is the state tap() expects to begin from.
    ui->InGameScreen->setActive(false);
    ui->GameWinScreen->setActive(false);
    ui->GameOverScreen->setActive(false);
  }

  // Clips are named after their fields, with the same spelling, and those names are what effects()
  // and feedback() return. Renaming one here breaks the expected strings in the tests.
  void buildSoundPlayer() {
    GameObject& o = scene.createObject("SoundManager");
    sound = &o.addComponent<SoundManager>();
    sound->audiosource = &scene.createObject("Effects", &o.transform()).addComponent<AudioSource>();
    sound->BackGround_AudioSource = &scene.createObject("Music", &o.transform()).addComponent<AudioSource>();
    sound->Pool_AudioSource = &scene.createObject("PoolMusic", &o.transform()).addComponent<AudioSource>();
    sound->SoundButtonImage = &image("SoundButton");
    sound->VibrationButtonImage = &image("VibrationButton");
    sound->Bg_Music = &image("MusicButton");
    SoundManager& s = *sound;
    for (auto [field, name] : {std::pair{&s.LoseSound, "LoseSound"}, {&s.Hobosnd, "Hobosnd"}, {&s.Poorsnd, "Poorsnd"},
                               {&s.Decentsnd, "Decentsnd"}, {&s.Richsnd, "Richsnd"}, {&s.Billionarysnd, "Billionarysnd"},
                               {&s.HurdleHit, "HurdleHit"}, {&s.GamblingLose, "GamblingLose"}, {&s.MoneyGet, "MoneyGet"},
                               {&s.WinjackPort, "WinjackPort"}, {&s.GirlHappy, "GirlHappy"}, {&s.WorngDoor, "WorngDoor"},
                               {&s.true_Door, "true_Door"}})
      *field = clip(name);
  }

  void buildGameManager() {
    GameObject& o = scene.createObject("GameManager");
    gameManager = &o.addComponent<GameManager>();
    gameManager->uIManager = ui;
    // It would build a level from the content on its first frame; this rig brings its own.
    gameManager->setEnabled(false);
  }

  // Loads the game's own animator controller from the source tree, so the triggers in the tests
  // run against the real states. The path is built from BD_SOURCE_DIR, so the working directory
  // does not matter.
  static AnimatorControllerPtr runnerController() {
    std::ifstream in(std::string(BD_SOURCE_DIR) + "/content/Animators/Runner.json");
    std::stringstream text;
    text << in.rdbuf();
    return AnimatorController::parse(text.str(), "Animators/Runner");
  }

  // The Player component is added early but its fields are filled at the end, after the objects
  // they point to exist. No frame may run in between.
  void buildLevel() {
    level = &scene.createObject("Level");
    GameObject& pathObject = scene.createObject("Path", &level->transform());
    path = &pathObject.addComponent<LevelPath>();
    path->points = setup_.path;
    // Has to follow the change of points and come before the path is asked for a position at the
    // end of this method.
    path->rebuild();

    GameObject& runner = scene.createObject("Player", &level->transform());
    rb = &runner.addComponent<Rigidbody>();
    // The runner is placed along the path by code, so gravity and forces must not move it, even
    // when the Bullet world is on.
    rb->isKinematic = true;
    rb->useGravity = false;
    player = &runner.addComponent<Player>();

    GameObject& child = scene.createObject("child", &runner.transform());
    body = &child.transform();
    // Box and capsule sit on the same child, so one volume can report two entries. Crashes switch
    // off one or the other, which is why tests keep both pointers.
    box = &child.addComponent<BoxCollider>();
    box->size = Vec3(1, 2, 1);
    capsule = &child.addComponent<CapsuleCollider>();
    capsule->radius = 0.4f;

    model = &scene.createObject("Model", body);
    anim = &model->addComponent<Animator>();
    anim->setController(runnerController());
    GameObject& lookParent = scene.createObject("Changeable_Playerparent", &model->transform());
    for (const char* limbName : {"ArmL", "LegL"}) {
      GameObject& limb = scene.createObject(limbName, &model->transform());
      limbs.push_back(&limb.addComponent<Rigidbody>());
      limbColliders.push_back(&limb.addComponent<BoxCollider>());
    }
    ragDoll = &model->addComponent<RagDoll>();

    GameObject& stackObject = scene.createObject("GoldBartiles_Parent", body);
    stackObject.transform().setLocalPosition(Vec3(0, 1, -0.6f));
    stack = &stackObject.transform();
    for (int k = 0; k <= kStackTiles; ++k) {
      GameObject& tile = scene.createObject("Tile" + std::to_string(k), stack);
      tile.transform().setLocalPosition(Vec3(0, 0.1f * k, 0));
      // With tiles = 10, children 0 to 10 are on and 11 to 145 are off; tilesOn() then gives 10,
      // as the base is not counted.
      tile.setActive(k == 0 || k <= setup_.tiles);
    }

    for (int t = 0; t < 5; ++t) {
      gauge[t] = std::make_shared<Material>();
      gauge[t]->name = std::string("Gauge") + kLookNames[t];
      gauge[t]->shader = ShaderKind::Gauge;
      lookBurst[t] = plainTemplate(std::string("Burst") + kLookNames[t]);
    }
    // Picks the look for the starting wealth: below 20 is 0, 20 to 39 is 1, 40 to 59 is 2, 60 to
    // 80 is 3, and above that 4. The last limit is inclusive, unlike the others: 80 still gives 3
    // and 81 gives 4.
    const int initialLook = setup_.wealth <= 0 ? 0 : setup_.wealth < 20 ? 0 : setup_.wealth < 40 ? 1 : setup_.wealth < 60 ? 2 : setup_.wealth <= 80 ? 3 : 4;
    for (int t = 0; t < 5; ++t) {
      GameObject& look = scene.createObject(kLookNames[t], &lookParent.transform());
      looks[t] = &look;
      scene.createObject("Power", &look.transform());
      look.setActive(t == initialLook);
      auto& record = look.addComponent<Changeable_Player>();
      record.playerNo = t;
      record.Parent = &runner.transform();
      record.Particle = lookBurst[t];
      // The looks share the same five materials, so a fill written through one look is seen by the
      // others and by fill().
      record.PowerMaterial_List.assign(gauge, gauge + 5);
      record.isChange = true;
    }

    GameObject& start = scene.createObject("Starttext", &runner.transform());
    start.transform().setLocalPosition(Vec3(0, 2.5f, 0));
    GameObject& end = scene.createObject("Endtext", &runner.transform());
    end.transform().setLocalPosition(Vec3(0, 4.5f, 0));

    Player& p = *player;
    p.Anim = anim;
    p.child = body;
    p.leftRightMin = -2.5f;
    p.leftRightMax = 2.5f;
    p.levelPath = path;
    p.endOfPathMode = EndOfPathMode::Stop;
    p.Positive = positive;
    p.Negative = negative;
    p.Starttext = &start.transform();
    p.Endtext = &end.transform();
    p.GoldBartiles_Parent = stack;
    p.particale_GoldBar = piece;
    p.Changeable_Playerparent = &lookParent.transform();
    // Must be the gauge of the look switched on above, or powerFill() would read a gauge that does
    // not belong to the visible look.
    p.Power_Mat = gauge[initialLook];
    // Has to match the tiles switched on in the loop above; the count and the visible tiles are
    // set separately.
    p.GoldTile_Value = setup_.tiles;
    p.Player_Changevalue = setup_.wealth;
    p.Money_Particale = sparkle;
    p.hurdleParticale = hitBurst;
    runner.transform().setPosition(path->pointAtDistance(0, EndOfPathMode::Stop));
  }

  // Collects one text field from events of one kind on one object. Events without that field are
  // passed over, so an animator event that fires no trigger adds nothing.
  std::vector<std::string> fieldOf(const char* kind, const char* field, size_t from, const char* object) const {
    std::vector<std::string> out;
    for (size_t i = from; i < events.size(); ++i) {
      const TraceEvent& e = events[i];
      if (e.kind != kind || text(e, "object") != object) continue;
      const std::string v = text(e, field);
      if (!v.empty()) out.push_back(v);
    }
    return out;
  }

  // Declared last and therefore initialised last, whatever the constructor's list suggests. The
  // default initialisers above must not read it; the constructor body may.
  RunnerSetup setup_;
};

}  // namespace bd::testing
