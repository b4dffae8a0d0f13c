/*
 * Runs Animator components inside an engine, frame by frame, and checks what they do to states,
 * bones and the trace. Controller texts come from an in-memory resource fake, and a small
 * hierarchy of named objects stands for a character. A test usually notes the rest pose, attaches
 * an animator, fires triggers or sets flags, plays some frames and compares. States are often read
 * right after a call, poses after played frames. The last test swaps the fake for the real content
 * loader.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "platform/animation/animation.h"
#include "platform/content/src/content_loader.h"
#include "platform/engine.h"
#include "platform/core/log.h"

namespace bd {
namespace {

using ::testing::HasSubstr;

// Controller texts by file name; every other kind of resource is missing.
class TextResources : public Resources {
 public:
  std::map<std::string, std::string> texts;

  TemplatePtr loadTemplate(const std::string& p) override { throw ContentError(p + ": no such template"); }
  MaterialPtr loadMaterial(const std::string& p) override { throw ContentError(p + ": no such material"); }
  AudioClipPtr loadClip(const std::string& p) override { throw ContentError(p + ": no such clip"); }
  SpritePtr loadSprite(const std::string& p) override { throw ContentError(p + ": no such sprite"); }
  TemplatePtr loadScene(int) override { throw ContentError("no scenes"); }
  std::string loadText(const std::string& path, const std::string& extension) override {
    auto it = texts.find(path + extension);
    if (it == texts.end()) throw ContentError(path + extension + ": file not found");
    return it->second;
  }
  // Puts a controller from the source tree into the map under the same key loadText builds, so a
  // test can run the game's own file without a content loader.
  void addShipped(const std::string& path) {
    std::ifstream in(std::string(BD_SOURCE_DIR) + "/content/" + path + ".json");
    std::stringstream text;
    text << in.rdbuf();
    texts[path + ".json"] = text.str();
  }
};

// Hit can be reached only from Run, while Go, Rest and Fast work from any state. No initial state
// is named, and the tests rely on starting in Idle, the first one listed. State names are not clip
// names: Run plays DecentRun. Some tests pick Run as states[1], so the order of the list matters.
const char* const kTestController = R"({"animator": {
  "parameters": {"triggers": ["Go", "Hit", "Rest"], "flags": ["Fast"]},
  "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Run", "clip": "DecentRun"}, {"name": "Hit", "clip": "Impact"},
             {"name": "Sprint", "clip": "RichRun"}],
  "transitions": [
    {"from": "Any", "to": "Run", "trigger": "Go"},
    {"from": "Run", "to": "Hit", "trigger": "Hit"},
    {"from": "Any", "to": "Idle", "trigger": "Rest"},
    {"from": "Any", "to": "Sprint", "flag": "Fast"},
    {"from": "Sprint", "to": "Idle", "flag": "Fast", "value": false}]}})";

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources.texts["Animators/Test.json"] = kTestController;
    engine.setResources(&resources);
    engine.trace().setSink([this](const TraceEvent& e) {
      if (e.kind == "anim") events.push_back(e);
    });
  }

  GameObject& bone(const char* name, GameObject& parent, const Vec3& position = Vec3(0), const Vec3& euler = Vec3(0)) {
    GameObject& o = engine.scene().createObject(name, &parent.transform());
    o.transform().setLocalPosition(position);
    o.transform().setLocalEulerAngles(euler);
    return o;
  }
  // A small character: Hips / Spine / Head, arms on the spine, legs on the hips.
  GameObject& rig(GameObject& parent) {
    GameObject& hips = bone("Hips", parent, {0, 1, 0});
    GameObject& spine = bone("Spine", hips, {0, 0.2f, 0});
    bone("Head", spine, {0, 0.5f, 0});
    // ArmL gets a tilt of 10 about z, so its rest rotation is not identity. A pose that replaced
    // the rest instead of building on it would then miss the expected rotation.
    bone("ForeArmL", bone("ArmL", spine, {-0.3f, 0.4f, 0}, {0, 0, 10}), {0, -0.3f, 0});
    bone("ArmR", spine, {0.3f, 0.4f, 0});
    bone("ShinL", bone("LegL", hips, {-0.1f, 0, 0}), {0, -0.45f, 0});
    return hips;
  }
  // The path is set after the component is added and carries no .json. Some tests fire a trigger
  // straight after this call, before any frame, so the controller must be usable from the first
  // call on, not only from the first update.
  Animator& animator(GameObject& o, const char* controller = "Animators/Test") {
    Animator& a = o.addComponent<Animator>();
    a.controller = controller;
    return a;
  }
  void play(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame, since a float product just under a whole
    // number would otherwise lose one: 0.1 s gives 6 frames, 0.05 s gives 3, and 1/60 s gives 1.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) engine.runFrame(1.0f / 60);
  }
  static Transform& at(GameObject& root, const char* path) { return *root.transform().find(path); }

  TextResources resources;
  Engine engine;
  std::vector<TraceEvent> events;
};

// Writes the fields in their stored order as key=value with a space after each, for example
// object=Figure flag=Fast value=true followed by a space. The expected strings therefore end in a
// space too. A value that is neither text nor bool leaves only the key and the equals sign.
std::string eventText(const TraceEvent& e) {
  std::string out;
  for (const auto& [key, value] : e.fields) {
    out += key + "=";
    if (auto* s = std::get_if<std::string>(&value.value)) out += *s;
    if (auto* b = std::get_if<bool>(&value.value)) out += *b ? "true" : "false";
    out += " ";
  }
  return out;
}

struct Step {
  enum Kind { Trigger, Flag } kind;
  const char* name;
  bool value;
  const char* state;  // expected afterwards
};

TEST_F(AnimatorTest, TriggersAndFlagsDriveStatesAndAreTraced) {
  GameObject& figure = engine.scene().createObject("Figure");
  rig(figure);
  Animator& anim = animator(figure);
  play(0.1f);
  EXPECT_EQ(anim.currentState(), "Idle");

  // Traced from Idle: Hit is refused, Go leads to Run, and only then does Hit take effect. The
  // last row sets Fast to false a second time, which changes no state but is still traced.
  const Step steps[] = {
      {Step::Trigger, "Hit", false, "Idle"},   // only the run can be knocked
      {Step::Trigger, "Go", false, "Run"},
      {Step::Trigger, "Hit", false, "Hit"},
      {Step::Trigger, "Rest", false, "Idle"},
      {Step::Flag, "Fast", true, "Sprint"},
      {Step::Flag, "Fast", false, "Idle"},
      {Step::Flag, "Fast", false, "Idle"},
  };
  std::vector<std::string> expected;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.kind == Step::Trigger) {
      anim.setTrigger(s.name);
      expected.push_back(std::string("object=Figure trigger=") + s.name + " ");
    } else {
      anim.setBool(s.name, s.value);
      EXPECT_EQ(anim.getBool(s.name), s.value);
      expected.push_back(std::string("object=Figure flag=") + s.name + " value=" + (s.value ? "true" : "false") + " ");
    }
    // Read before any frame runs, so the switch has to happen inside the call itself.
    EXPECT_EQ(anim.currentState(), s.state);
    play(0.05f);
  }
  std::vector<std::string> traced;
  for (const TraceEvent& e : events) traced.push_back(eventText(e));
  // The lists must match exactly, so an extra anim event, say one for the state change itself,
  // fails the test as well as a lost one.
  EXPECT_EQ(traced, expected);
}

TEST_F(AnimatorTest, ATriggerIntoThePlayingStateDoesNotRestartIt) {
  GameObject& figure = engine.scene().createObject("Figure");
  Animator& anim = animator(figure);
  anim.setTrigger("Go");
  play(0.5f);
  const float before = anim.stateTime();
  anim.setTrigger("Go");
  EXPECT_EQ(anim.currentState(), "Run");
  EXPECT_FLOAT_EQ(anim.stateTime(), before);
}

TEST_F(AnimatorTest, AFlagThatHoldsIsTakenAgainOnTheNextUpdate) {
  GameObject& figure = engine.scene().createObject("Figure");
  Animator& anim = animator(figure);
  // Sprint is entered here at once, and Rest then leaves it. The flag itself stays true, so the
  // single frame below finds the Any to Sprint condition met again, with no new call to setBool.
  anim.setBool("Fast", true);
  anim.setTrigger("Rest");  // back to Idle while "Fast" still holds
  EXPECT_EQ(anim.currentState(), "Idle");
  play(1.0f / 60);
  EXPECT_EQ(anim.currentState(), "Sprint");
}

TEST_F(AnimatorTest, UnknownNamesAreIgnoredWithOneLineEachCall) {
  GameObject& figure = engine.scene().createObject("Runner");
  Animator& anim = animator(figure);
  anim.setTrigger("Go");
  LogCapture log;
  anim.setTrigger("Jump");
  anim.setTrigger("Jump");
  anim.setBool("Slow", true);
  EXPECT_FALSE(anim.getBool("Slow"));
  play(0.1f);

  // Two lines for Jump, one for setting Slow and one for reading it. The six frames add none, and
  // Go was fired before the capture began.
  ASSERT_EQ(log.lines().size(), 4u);
  for (const std::string& line : log.lines()) EXPECT_THAT(line, HasSubstr("'Runner'"));
  EXPECT_THAT(log.lines()[0], HasSubstr("trigger 'Jump'"));
  EXPECT_THAT(log.lines()[2], HasSubstr("flag 'Slow'"));
  EXPECT_EQ(anim.currentState(), "Run");
}

TEST_F(AnimatorTest, MissingOrBrokenControllerIsReportedOnceAndNothingPlays) {
  struct Case {
    const char* what;
    const char* path;
    const char* text;  // null: no such file
    const char* message;
  };
  const Case cases[] = {
      {"missing file", "Animators/Nope", nullptr, "Animators/Nope.json: file not found"},
      {"broken file", "Animators/Broken", R"({"animator": {"states": [{"name": "A", "clip": "Sprint"}]}})",
       "Animators/Broken.json: animator.states[0].clip: unknown clip 'Sprint'"},
      {"no path", "", nullptr, "no controller set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.text) resources.texts[std::string(c.path) + ".json"] = c.text;
    GameObject& figure = engine.scene().createObject("Partner");
    Transform& arm = at(rig(figure), "Spine/ArmL");
    const Quat rest = arm.localRotation();
    Animator& anim = animator(figure, c.path);
    LogCapture log;
    play(0.2f);
    anim.setTrigger("Go");
    EXPECT_EQ(anim.currentState(), "");
    // Twelve frames give one line for the controller, and the trigger adds the second. A failed
    // load that was tried and reported again each frame would give more.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_THAT(log.lines()[0], HasSubstr("'Partner'"));
    EXPECT_THAT(log.lines()[0], HasSubstr(c.message));
    EXPECT_THAT(log.lines()[1], HasSubstr("trigger 'Go'"));
    EXPECT_EQ(arm.localRotation(), rest);
    engine.scene().destroy(figure);
    play(1.0f / 60);
  }
}

TEST_F(AnimatorTest, DisabledAnimatorDropsTriggersAndPosesNothing) {
  GameObject& figure = engine.scene().createObject("Runner");
  Transform& arm = at(rig(figure), "Spine/ArmL");
  Animator& anim = animator(figure);
  anim.setTrigger("Go");
  play(0.3f);
  anim.setEnabled(false);
  const Quat stopped = arm.localRotation();

  // Both calls reach a disabled animator and neither may change Run. The trigger is lost, while
  // the flag's value stays and sends the first enabled frame to Sprint.
  anim.setTrigger("Rest");
  anim.setBool("Fast", true);  // kept, and taken once enabled again
  play(0.5f);
  EXPECT_EQ(anim.currentState(), "Run");
  EXPECT_EQ(arm.localRotation(), stopped);

  anim.setEnabled(true);
  play(1.0f / 60);
  EXPECT_EQ(anim.currentState(), "Sprint");
  EXPECT_NE(arm.localRotation(), stopped);
  figure.setActive(false);  // not an enabled change of the animator
  figure.setActive(true);

  std::vector<std::string> enabledChanges;
  // Trigger and flag events are in the list too, so only those with an enabled field are picked.
  // Exactly two must remain, which shows that the setActive pair above left no such event.
  for (const TraceEvent& e : events)
    if (eventText(e).find("enabled=") != std::string::npos) enabledChanges.push_back(eventText(e));
  EXPECT_EQ(enabledChanges, (std::vector<std::string>{"object=Runner enabled=false ", "object=Runner enabled=true "}));
}

TEST_F(AnimatorTest, AnimatorSwitchedOffInTheTemplateWaitsInItsRestPose) {
  GameObject& figure = engine.scene().createObject("Girl");
  Transform& arm = at(rig(figure), "Spine/ArmL");
  const Quat rest = arm.localRotation();
  Animator& anim = animator(figure);
  anim.setEnabled(false);
  play(0.5f);
  EXPECT_EQ(arm.localRotation(), rest);
  anim.setEnabled(true);
  play(0.5f);
  EXPECT_GT(angleBetween(arm.localRotation(), rest), 1.0f);
}

// A bone is an object named exactly as one of the figure's bones: names that share a length, a
// first letter or a beginning with one are not.
TEST(BoneNames, AnObjectIsABoneOnlyByItsExactName) {
  // The index of a name equals its enum value, which other tests use to read a bone's entry in a
  // Pose.
  for (int i = 0; i < kBoneCount; ++i) EXPECT_EQ(boneIndex(boneName(static_cast<Bone>(i))), i) << boneName(static_cast<Bone>(i));
  for (const char* name : {"", "H", "Hip", "Hipz", "hips", "Hips ", "HipsL", "ArmX", "Arm", "ForeArm", "ForeArmLL", "ShinM", "Spine2",
                           "Look 0 Hobo", "A name far longer than any bone of a figure has, past sixty-four letters long"})
    EXPECT_EQ(boneIndex(name), -1) << "'" << name << "'";
}

TEST_F(AnimatorTest, BonesAreFoundOnlyAmongActiveDescendants) {
  GameObject& body = engine.scene().createObject("Body");
  GameObject& look0 = bone("Look0", body);
  GameObject& look1 = bone("Look1", body);
  Transform& arm0 = at(rig(look0), "Spine/ArmL");
  Transform& arm1 = at(rig(look1), "Spine/ArmL");
  look1.setActive(false);
  // A partner carried along with a controller of its own, switched off.
  GameObject& partner = bone("Partner", body);
  Transform& partnerArm = at(rig(partner), "Spine/ArmL");
  animator(partner).setEnabled(false);
  const Quat rest0 = arm0.localRotation(), rest1 = arm1.localRotation(), partnerRest = partnerArm.localRotation();

  Animator& anim = animator(body);
  anim.setTrigger("Go");
  play(0.4f);
  EXPECT_GT(angleBetween(arm0.localRotation(), rest0), 1.0f);
  EXPECT_EQ(arm1.localRotation(), rest1);
  EXPECT_EQ(partnerArm.localRotation(), partnerRest);

  // The wealth changes the look: the animation follows the one that shows.
  look1.setActive(true);
  look0.setActive(false);
  // Taken after the switch and not equal to rest0: a look that gets hidden stops where the last
  // frame left it and is not put back to rest.
  const Quat frozen0 = arm0.localRotation();
  play(0.4f);
  EXPECT_GT(angleBetween(arm1.localRotation(), rest1), 1.0f);
  EXPECT_EQ(arm0.localRotation(), frozen0);

  // Back again: the first look's bones keep the rest they had when first seen.
  look0.setActive(true);
  look1.setActive(false);
  play(1.0f / 60);
  const auto controller = AnimatorController::parse(kTestController, "Test");
  const AnimatorState& run = controller->states[1];
  const Pose target = run.sample(anim.stateTime(), Vec3(0));
  // The pose is built on rest0, the rotation before the first frame. Had the rest been read again
  // when the look came back, it would be frozen0, and the run's rotation would be applied on top
  // of an earlier one.
  EXPECT_LT(angleBetween(arm0.localRotation(), rest0 * target.rotation[static_cast<int>(Bone::ArmL)]), 0.01f);
}

TEST_F(AnimatorTest, CrossFadeBlendsIntoTheTargetPoseAndReachesIt) {
  GameObject& figure = engine.scene().createObject("Runner");
  GameObject& hips = rig(figure);
  Transform& arm = at(hips, "Spine/ArmL");
  const Quat armRest = arm.localRotation();
  const Vec3 hipsRest = hips.transform().localPosition();
  Animator& anim = animator(figure);
  play(0.5f);
  const auto controller = AnimatorController::parse(kTestController, "Test");
  const AnimatorState& run = controller->states[1];
  // Samples at the animator's time when called, so each use after a play gives the pose for the
  // new frame.
  auto target = [&] { return run.sample(anim.stateTime(), Vec3(0)); };
  const int armL = static_cast<int>(Bone::ArmL), hipsBone = static_cast<int>(Bone::Hips);

  const Quat idlePose = arm.localRotation();
  anim.setTrigger("Go");
  // 4 frames are about 0.067 s, less than half of the 0.15 s cross-fade, so the arm must be
  // clearly apart from both the idle pose and the run pose.
  play(4.0f / 60);
  ASSERT_TRUE(anim.inTransition());
  const Quat blended = arm.localRotation();
  EXPECT_GT(angleBetween(blended, armRest * target().rotation[armL]), 0.5f);
  EXPECT_GT(angleBetween(blended, idlePose), 0.5f);

  play(6.0f / 60);  // 10 frames: past the 0.15 s cross-fade
  EXPECT_FALSE(anim.inTransition());
  EXPECT_LT(angleBetween(arm.localRotation(), armRest * target().rotation[armL]), 0.01f);
  const Vec3 hipsExpected = hipsRest + target().offset[hipsBone];
  EXPECT_NEAR(glm::length(hips.transform().localPosition() - hipsExpected), 0.0f, 1e-5f);
}

TEST_F(AnimatorTest, SettingsPanelSlidesOutAndInOnShow) {
  resources.addShipped("Animators/SettingsPanel");
  GameObject& panel = engine.scene().createObject("SettingsPanel");
  const Vec3 home(100, 50, 0);
  panel.transform().setLocalPosition(home);
  Animator& anim = animator(panel, "Animators/SettingsPanel");
  play(0.5f);
  EXPECT_EQ(panel.transform().localPosition(), home);  // starts shown, without moving

  anim.setBool("Show", false);
  play(0.1f);
  const Vec3 midway = panel.transform().localPosition();
  EXPECT_GT(midway.x, home.x);
  play(0.5f);
  const Vec3 out = panel.transform().localPosition();
  EXPECT_GT(out.x, midway.x);
  EXPECT_FLOAT_EQ(out.y, home.y);

  anim.setBool("Show", false);  // again: stays out
  play(0.5f);
  EXPECT_EQ(panel.transform().localPosition(), out);

  anim.setBool("Show", true);
  play(0.5f);
  EXPECT_LT(glm::length(panel.transform().localPosition() - home), 1e-3f);

  // Layout moves the shown panel (a taller window): it stays there and slides from there.
  const Vec3 moved(100, 80, 0);
  panel.transform().setLocalPosition(moved);
  play(0.2f);
  EXPECT_LT(glm::length(panel.transform().localPosition() - moved), 1e-3f);
  anim.setBool("Show", false);
  play(0.5f);
  // The way out is an offset from where the panel stands, not a fixed place. The layout raised it
  // by 30, from y 50 to 80, so it ends at the old outer x with y 80.
  EXPECT_LT(glm::length(panel.transform().localPosition() - (out + (moved - home))), 1e-3f);
}

// Every trigger the game fires on the runner and the partners moves its figure into a state of its
// own, and the final-scene figures move as soon as they are switched on.
TEST_F(AnimatorTest, ShippedControllersAnswerEveryTriggerTheGameFires) {
  struct Figure {
    const char* controller;
    std::vector<const char*> triggers;
  };
  const Figure figures[] = {
      {"Animators/Runner",
       {"HoboRun", "PoorRun", "DecentRun", "RichRun", "MilRun", "Impact", "Victory", "MaleAngry", "JumpEnd",
        "EndSadIdle", "Clapping", "EndSadWalk", "EndWalk", "Dive", "Dance", "BoyKiss", "BikniKiss"}},
      {"Animators/Partner", {"SadWalk", "HappyWalk"}},
      {"Animators/Figure", {}},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.controller);
    resources.addShipped(f.controller);
    GameObject& figure = engine.scene().createObject("Figure");
    Transform& arm = at(rig(figure), "Spine/ArmL");
    const Quat rest = arm.localRotation();
    Animator& anim = animator(figure, f.controller);
    LogCapture log;
    play(0.5f);
    EXPECT_GT(angleBetween(arm.localRotation(), rest), 0.5f);
    // The starting state counts as seen. A trigger that does nothing leaves a state already in the
    // list, and two triggers sharing a state repeat one, so both fail the count below.
    std::vector<std::string> seen{anim.currentState()};
    for (const char* trigger : f.triggers) {
      SCOPED_TRACE(trigger);
      anim.setTrigger(trigger);
      play(0.05f);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), anim.currentState()), 0);
      seen.push_back(anim.currentState());
    }
    // The call to front() is evaluated only when the check fails, so it is not made on an empty
    // list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    engine.scene().destroy(figure);
    play(1.0f / 60);
  }
}


// Through the content files: a figure whose template switches its animator off stands still until
// the game enables it, and the controller comes from content/Animators.
TEST(AnimatorContent, TemplateFigureWaitsSwitchedOffThenPlays) {
  const auto root = std::filesystem::temp_directory_path() / ("anim-content-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Prefabs");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // loadTemplate reads it.
  std::ofstream(root / "Prefabs" / "Girl.json") << R"({"template": {"name": "Girl", "components": [
      {"type": "Animator", "controller": "Animators/Figure", "enabled": false}],
    "children": [{"name": "Hips", "position": [0, 1, 0], "children": [{"name": "Spine"}]}]}})";
  Engine engine;
  ContentResources content(ContentResources::baseRoots({root}), baseClipsDir());
  engine.setResources(&content);
  GameObject& girl = engine.scene().instantiate(*content.loadTemplate("Prefabs/Girl"));
  Transform& hips = *girl.transform().find("Hips");
  auto* anim = girl.getComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 60);
  // Hips has no rotation in the template, so identity is its rest, and an exact match means the 30
  // frames left its rotation alone.
  EXPECT_EQ(hips.localRotation(), identityQuat());
  anim->setEnabled(true);
  for (int i = 0; i < 40; ++i) engine.runFrame(1.0f / 60);
  EXPECT_EQ(anim->currentState(), "Dance");
  EXPECT_GT(angleBetween(hips.localRotation(), identityQuat()), 1.0f);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace bd
