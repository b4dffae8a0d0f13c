/*
 * Turns controller JSON into state machines and checks the result without an engine or a figure.
 * Accepted texts are compared field by field, including the defaults for what they leave out and
 * the indexes that tie transitions to states and parameters. Rejected texts must end in a
 * ContentError that names the file and the place. The remaining tests sample a sliding state over
 * time and compare controllers from repeated reads of one text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/animation/animation.h"
#include "platform/content/resources.h"

namespace bd {
namespace {

using ::testing::HasSubstr;

TEST(AnimatorControllerFile, ReadsStatesTransitionsAndDefaults) {
  const auto c = AnimatorController::parse(R"({"animator": {
    "parameters": {"triggers": ["Go"], "flags": ["Fast", {"name": "Show", "default": true}]},
    "states": [
      {"name": "Idle", "clip": "Idle"},
      {"name": "Land", "clip": "JumpEnd", "loop": true},
      {"name": "Out", "slide": {"from": [1, 2, 3], "to": [4, 5, 6], "duration": 0.5}},
      {"name": "In", "slide": {"to": [0, 0, 0]}}],
    "transitions": [
      {"to": "Land", "trigger": "Go"},
      {"from": "Land", "to": "Out", "flag": "Show", "value": false},
      {"from": "Out", "to": "In", "flag": "Fast"}],
    "initial": "Out", "crossFade": 0.25}})",
                                           "Animators/Test.json");
  ASSERT_EQ(c->states.size(), 4u);
  // Compared by address: a state points at the clip that findClip gives for its name and holds no
  // copy.
  EXPECT_EQ(c->states[0].clip, findClip("Idle"));
  EXPECT_TRUE(c->states[0].loop);  // the clip's own looping
  EXPECT_TRUE(c->states[1].loop);  // overridden: the landing clip is one-shot by itself
  EXPECT_EQ(c->states[2].clip, nullptr);
  EXPECT_TRUE(c->states[2].hasSlideFrom);
  EXPECT_EQ(c->states[2].slideTo, Vec3(4, 5, 6));
  EXPECT_FLOAT_EQ(c->states[2].slideDuration, 0.5f);
  // In has neither a start nor a duration. The missing start is marked, so that the caller can
  // supply one to sample, and the duration falls back to a value above zero.
  EXPECT_FALSE(c->states[3].hasSlideFrom);
  EXPECT_GT(c->states[3].slideDuration, 0.0f);

  // A flag given as a bare string starts false; the object form can set another start value.
  EXPECT_FALSE(c->flags[c->findFlag("Fast")].initial);
  EXPECT_TRUE(c->flags[c->findFlag("Show")].initial);

  ASSERT_EQ(c->transitions.size(), 3u);
  // A transition without from applies in any state. Its condition is stored as an index into the
  // triggers, and the unused kind of condition is -1.
  EXPECT_EQ(c->transitions[0].from, AnimatorTransition::kAny);
  EXPECT_EQ(c->transitions[0].trigger, c->findTrigger("Go"));
  EXPECT_EQ(c->transitions[0].flag, -1);
  EXPECT_FALSE(c->transitions[1].value);
  EXPECT_TRUE(c->transitions[2].value);  // a flag condition without a value waits for true
  // Out is third in the list, so initial is index 2 and not the first state.
  EXPECT_EQ(c->initial, c->findState("Out"));
  EXPECT_FLOAT_EQ(c->crossFade, 0.25f);
}

TEST(AnimatorControllerFile, SlideEasesFromItsStartToItsTarget) {
  AnimatorState slide;
  slide.slideTo = Vec3(100, 0, 0);
  slide.slideDuration = 0.4f;
  const Vec3 start(-20, 5, 0);
  EXPECT_EQ(slide.sample(0.0f, start).selfOffset, start);
  const Vec3 mid = slide.sample(0.2f, start).selfOffset;
  // Halfway between -20 and 100 is 40, so linear movement would be at 40 here and fail.
  EXPECT_GT(mid.x, 40.0f);  // eased out: past halfway at half time
  EXPECT_LT(mid.x, 100.0f);
  // 5 s is far past the 0.4 s duration: the time is capped, and the slide stays exactly on its
  // target.
  EXPECT_EQ(slide.sample(5.0f, start).selfOffset, Vec3(100, 0, 0));
  EXPECT_TRUE(slide.sample(0.0f, start).movesSelf);
}

struct BadController {
  const char* what;
  const char* json;
  // Matched as a part of the message; some rows give only the path of the object at fault, others
  // the wording too.
  const char* field;  // the place the message must name
};

TEST(AnimatorControllerFile, MalformedFilesNameTheFileAndTheField) {
  const BadController cases[] = {
      {"broken JSON", R"({"animator": {"states": [}})", "Broken.json:1: not valid JSON"},
      {"number overflow", "{\"animator\": {\"states\": [{\"name\": \"A\", \"clip\": \"Idle\"}],\n \"crossFade\": 1e999}}",
       "Broken.json:2: not valid JSON"},
      {"duration past a float", R"({"animator": {"states": [{"name": "A", "clip": "Idle"}], "crossFade": 1e300}})",
       "animator.crossFade: number 1e+300 is out of range"},
      {"slide target past a float", R"({"animator": {"states": [{"name": "A", "slide": {"to": [1e39, 0, 0]}}]}})",
       "animator.states[0].slide.to: number 1e+39 is out of range"},
      {"no animator", R"({})", "animator: missing"},
      {"stray top-level key", R"({"states": []})", "unknown key 'states'"},
      {"animator not an object", R"({"animator": 3})", "animator: expected an object"},
      {"misspelt key", R"({"animator": {"states": [{"name": "A", "clip": "Idle"}], "tansitions": []}})",
       "unknown key 'tansitions'"},
      {"no states", R"({"animator": {"states": []}})", "animator.states"},
      {"unknown clip", R"({"animator": {"states": [{"name": "A", "clip": "Idle"}, {"name": "B", "clip": "Runn"}]}})",
       "animator.states[1].clip: unknown clip 'Runn'"},
      {"clip and slide", R"({"animator": {"states": [{"name": "A", "clip": "Idle", "slide": {"to": [0, 0, 0]}}]}})",
       "animator.states[0]"},
      {"state without name", R"({"animator": {"states": [{"clip": "Idle"}]}})", "animator.states[0].name"},
      {"state twice", R"({"animator": {"states": [{"name": "A", "clip": "Idle"}, {"name": "A", "clip": "Walk"}]}})",
       "animator.states[1].name: state 'A' is declared twice"},
      {"slide without target", R"({"animator": {"states": [{"name": "A", "slide": {"duration": 1}}]}})",
       "animator.states[0].slide.to"},
      {"slide target not a vector", R"({"animator": {"states": [{"name": "A", "slide": {"to": [1, 2]}}]}})",
       "animator.states[0].slide.to"},
      {"negative duration", R"({"animator": {"states": [{"name": "A", "slide": {"to": [1, 2, 3], "duration": -1}}]}})",
       "animator.states[0].slide.duration"},
      {"loop not a bool", R"({"animator": {"states": [{"name": "A", "clip": "Idle", "loop": "yes"}]}})",
       "animator.states[0].loop"},
      {"trigger twice", R"({"animator": {"parameters": {"triggers": ["Go", "Go"]}, "states": [{"name": "A", "clip": "Idle"}]}})",
       "animator.parameters.triggers[1]"},
      {"flag without name", R"({"animator": {"parameters": {"flags": [{"default": true}]}, "states": [{"name": "A", "clip": "Idle"}]}})",
       "animator.parameters.flags[0].name"},
      {"transition to unknown state",
       R"({"animator": {"parameters": {"triggers": ["Go"]}, "states": [{"name": "A", "clip": "Idle"}], "transitions": [{"to": "B", "trigger": "Go"}]}})",
       "animator.transitions[0].to: unknown state 'B'"},
      {"transition from unknown state",
       R"({"animator": {"parameters": {"triggers": ["Go"]}, "states": [{"name": "A", "clip": "Idle"}], "transitions": [{"from": "B", "to": "A", "trigger": "Go"}]}})",
       "animator.transitions[0].from"},
      {"undeclared trigger",
       R"({"animator": {"states": [{"name": "A", "clip": "Idle"}], "transitions": [{"to": "A", "trigger": "Go"}]}})",
       "animator.transitions[0].trigger: trigger 'Go' is not declared"},
      {"undeclared flag",
       R"({"animator": {"states": [{"name": "A", "clip": "Idle"}], "transitions": [{"to": "A", "flag": "Show"}]}})",
       "animator.transitions[0].flag: flag 'Show' is not declared"},
      {"flag value not a bool",
       R"({"animator": {"parameters": {"flags": ["Show"]}, "states": [{"name": "A", "clip": "Idle"}], "transitions": [{"to": "A", "flag": "Show", "value": 1}]}})",
       "animator.transitions[0].value"},
      {"no condition", R"({"animator": {"states": [{"name": "A", "clip": "Idle"}], "transitions": [{"to": "A"}]}})",
       "animator.transitions[0]"},
      {"unknown initial", R"({"animator": {"states": [{"name": "A", "clip": "Idle"}], "initial": "B"}})",
       "animator.initial: unknown state 'B'"},
  };
  for (const BadController& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      AnimatorController::parse(c.json, "Animators/Broken.json");
      // Reached only if parse returned normally. An exception of another type is not caught here
      // and fails the test too.
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Animators/Broken.json:"));
      EXPECT_THAT(e.what(), HasSubstr(c.field));
    }
  }
}

TEST(AnimatorControllerFile, ATextReadAgainGivesTheSameControllerAndAChangedOneItsOwn) {
  const char* walk = R"({"animator": {"states": [{"name": "Walk", "clip": "Idle"}]}})";
  const char* run = R"({"animator": {"states": [{"name": "Run", "clip": "Idle"}]}})";
  const auto first = AnimatorController::parse(walk, "Animators/Shared.json");
  // The same object must come back, not just an equal one.
  EXPECT_EQ(AnimatorController::parse(walk, "Animators/Shared.json"), first);
  const auto changed = AnimatorController::parse(run, "Animators/Shared.json");
  EXPECT_EQ(changed->states[0].name, "Run");
  const auto otherFile = AnimatorController::parse(walk, "Animators/Other.json");
  // Path and text both count for reuse: the same text under another path gets its own controller,
  // whose file field then names the right file.
  EXPECT_NE(otherFile, first);
  EXPECT_EQ(otherFile->file, "Animators/Other.json");
  const char* broken = R"({"animator": {"states": []}})";
  // A failed text must fail again on the second try, and the controller already read under this
  // path must not be handed out in its place.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(AnimatorController::parse(broken, "Animators/Shared.json"), ContentError);
}

}  // namespace
}  // namespace bd
