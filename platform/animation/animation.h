#pragma once
// Animation controllers: an Animator plays a controller from content (states, transitions on named
// triggers and flags) whose clips are procedural poses of the primitive characters. Bones are the
// animated object's active descendants with a bone name, so one controller animates whichever look
// is switched on. See docs/animation.md.
//
//   anim->setTrigger("PoorRun");      // cross-fades into the poor run
//   panelAnim->setBool("Show", true); // slides the settings panel in
//   anim->setEnabled(false);          // the body stops in its pose
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"

namespace bd {

// The joints of a primitive character. A bone object's origin sits at its joint, limbs hang along
// -Y in the rest pose and +Z is the character's front.
enum class Bone : uint8_t { Hips, Spine, Head, ArmL, ArmR, ForeArmL, ForeArmR, LegL, LegR, ShinL, ShinR, Count };
inline constexpr int kBoneCount = static_cast<int>(Bone::Count);
const char* boneName(Bone bone);
// The bone an object of this name drives, or -1.
int boneIndex(std::string_view objectName);

// A pose relative to the rest pose: per bone a rotation applied after its rest rotation and an offset
// added to its rest position, plus an offset of the animated object itself (used by slides only).
struct Pose {
  std::array<Quat, kBoneCount> rotation;
  std::array<Vec3, kBoneCount> offset;
  Vec3 selfOffset{0.0f};
  bool movesSelf = false;

  Pose();
  void rotate(Bone bone, const Vec3& eulerDegrees) { rotation[static_cast<int>(bone)] = quatFromEuler(eulerDegrees); }
  void move(Bone bone, const Vec3& by) { offset[static_cast<int>(bone)] = by; }
};
// weight 0 gives a, 1 gives b.
Pose blendPoses(const Pose& a, const Pose& b, float weight);

// A procedural clip: a pose as a function of time in seconds.
struct Clip {
  const char* name;
  float length;  // one cycle of a looping clip, the whole of a one-shot clip (it then holds its end)
  bool loops;
  void (*sample)(float t, Pose& out);
};
const Clip* findClip(std::string_view name);
const std::vector<Clip>& allClips();

// ---- Controllers (content/Animators/<name>.json) -------------------------------------------------

struct AnimatorState {
  std::string name;
  const Clip* clip = nullptr;  // null for a slide
  bool loop = true;
  // A slide moves the animated object's local position to slideTo (an offset from where it rests),
  // from slideFrom or, without one, from wherever it is when the state starts.
  bool hasSlideFrom = false;
  Vec3 slideFrom{0.0f};
  Vec3 slideTo{0.0f};
  float slideDuration = 0.0f;

  // The pose at time t in the state; entryOffset is the object's offset when the state started.
  Pose sample(float t, const Vec3& entryOffset) const;
};

struct AnimatorFlag {
  std::string name;
  bool initial = false;
};

struct AnimatorTransition {
  static constexpr int kAny = -1;
  int from = kAny;   // state index or kAny
  int to = 0;        // state index
  int trigger = -1;  // trigger index, or -1 for a flag condition
  int flag = -1;     // flag index
  bool value = true; // the flag value that takes the transition
};

class AnimatorController {
 public:
  // Reads a controller file; a malformed one raises ContentError naming the file and the field.
  static std::shared_ptr<const AnimatorController> parse(std::string_view json, const std::string& file);

  int findState(std::string_view name) const;
  int findTrigger(std::string_view name) const;
  int findFlag(std::string_view name) const;

  std::string file;
  std::vector<std::string> triggers;
  std::vector<AnimatorFlag> flags;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // first match in file order wins
  int initial = 0;
  float crossFade = 0.15f;  // seconds
};
using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

// ---- The Animator component ----------------------------------------------------------------------

// Plays its controller while enabled; disabled, it drops triggers and poses nothing (the bones keep
// the last pose). Flags set while disabled keep their value and count once it is enabled again.
// A trigger takes its transition at once; a flag's transition is taken when it is set and on every
// update while it holds. A transition into the state already playing is not taken. Unknown names
// are ignored with one log line. Every trigger, flag and enabled change is recorded in the trace
// as kind "anim".
class Animator : public Behaviour {
  BD_COMPONENT(Animator)
 public:
  static void describe(Describer<Animator>& d);

  std::string controller;  // resource path of the controller file ("Animators/Runner")

  void setTrigger(const std::string& name);
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name);
  // The playing state's name; "" without a controller.
  std::string currentState();
  float stateTime() const { return stateTime_; }
  bool inTransition() const { return fading_; }
  // Plays a controller built in code instead of the one at the "controller" path.
  void setController(AnimatorControllerPtr c);

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  struct BoneBinding {
    Ref<Transform> bone;
    Transform* raw = nullptr;  // the same bone, while the hierarchy stays as it was bound
    int index = 0;
    Vec3 restPosition{0.0f};
    Quat restRotation{1, 0, 0, 0};
  };

  const AnimatorController* ready();
  void enterState(int state);
  bool takeFlagTransition();
  void bindBones();
  void collectBones(Transform& t);
  void applyPose(const Pose& pose);
  void recordEnabled(bool on);

  AnimatorControllerPtr controller_;
  std::string loadedPath_;
  bool loadTried_ = false;
  std::vector<bool> flagValues_;
  int state_ = -1;
  std::string stateName_;  // shown in dumps
  float stateTime_ = 0;
  Vec3 entryOffset_{0.0f};
  bool fading_ = false;
  float fadeTime_ = 0;
  Pose fadeFrom_;
  Pose output_;

  std::vector<BoneBinding> bones_;  // every bone object seen, with its rest pose
  std::vector<size_t> liveBones_;   // indices into bones_ found active at the last binding
  uint64_t boundVersion_ = 0;       // the scene's hierarchy version at the last binding
  bool bound_ = false;
  bool selfRestKnown_ = false;
  Vec3 selfRest_{0.0f};
  Vec3 lastSelfWrite_{0.0f};
  bool tracedEnabled_ = true;
};

}  // namespace bd
