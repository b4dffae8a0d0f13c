// The procedural clips of the primitive characters. Angles are degrees on the bone's rest axes:
// +X swings a hanging limb backwards and bends the spine and head forwards; +Z swings a hanging
// limb towards +X (the character's right); +Y turns a limb's front towards +X.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/animation/animation.h"

namespace bd {

namespace {

constexpr float kTau = 6.28318530718f;

constexpr std::string_view kBoneNames[kBoneCount] = {"Hips", "Spine", "Head", "ArmL", "ArmR", "ForeArmL",
                                                     "ForeArmR", "LegL", "LegR", "ShinL", "ShinR"};

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float smooth01(float x) {
  x = clamp01(x);
  return x * x * (3.0f - 2.0f * x);
}
// 0 -> 1 over `rise` seconds, then back to `rest` by `end`.
float strikeAndSettle(float t, float rise, float end, float rest) {
  if (t < rise) return smooth01(t / rise);
  return 1.0f + (rest - 1.0f) * smooth01((t - rise) / (end - rise));
}

// A walk or run cycle; every gait clip is one of these with its own character.
struct Gait {
  float period;     // seconds for a left and a right step
  float stride;     // thigh swing
  float knee;       // shin bend while a leg swings through
  float armSwing;
  float elbow;      // forearm bend forwards
  float lean;       // spine pitch (negative: chest out)
  float head;       // head pitch (negative: chin up)
  float bob;        // hip rise per step, metres
  float sway;       // hip roll per step
  float armSpread;  // arms held out from the body
  float limp;       // 0..1: the right stride falls short and the hips dip on it
};

void sampleGait(const Gait& g, float t, Pose& p) {
  const float phase = kTau * t / g.period;
  const float s = std::sin(phase);
  const float c = std::cos(phase);
  const float rightShare = 1.0f - g.limp;
  p.rotate(Bone::LegL, {-g.stride * s, 0, 0});
  p.rotate(Bone::LegR, {g.stride * s * rightShare, 0, 0});
  p.rotate(Bone::ShinL, {g.knee * 0.2f + g.knee * std::max(0.0f, c), 0, 0});
  p.rotate(Bone::ShinR, {g.knee * 0.2f + g.knee * std::max(0.0f, -c) * rightShare, 0, 0});
  p.rotate(Bone::ArmL, {g.armSwing * s, 0, -g.armSpread});
  p.rotate(Bone::ArmR, {-g.armSwing * s * rightShare, 0, g.armSpread});
  p.rotate(Bone::ForeArmL, {-g.elbow, 0, 0});
  p.rotate(Bone::ForeArmR, {-g.elbow, 0, 0});
  p.rotate(Bone::Spine, {g.lean, g.sway * 0.5f * s, 0});
  p.rotate(Bone::Head, {g.head, -g.sway * 0.5f * s, 0});
  p.rotate(Bone::Hips, {0, 0, g.sway * s});
  const float rise = g.bob * std::abs(s) - g.limp * g.bob * std::max(0.0f, -s);
  p.move(Bone::Hips, {0, rise, 0});
}

//                             period stride knee arm  elbow lean head  bob    sway spread limp
constexpr Gait kHoboRun{0.80f, 22, 25, 10, 10, 25, 20, 0.03f, 6, 8, 0.5f};     // ragged shuffle
constexpr Gait kPoorRun{0.70f, 30, 45, 25, 40, 15, 10, 0.05f, 3, 4, 0.1f};     // slouched jog
constexpr Gait kDecentRun{0.60f, 40, 60, 40, 80, 10, 0, 0.07f, 2, 5, 0};       // plain run
constexpr Gait kRichRun{0.62f, 45, 65, 50, 85, 5, -5, 0.08f, 3, 6, 0};         // confident run
constexpr Gait kMilRun{0.75f, 40, 80, 55, 30, -8, -12, 0.06f, 8, 15, 0};       // proud strut
constexpr Gait kWalk{1.00f, 25, 30, 20, 15, 0, 0, 0.02f, 3, 4, 0};
constexpr Gait kSadWalk{1.30f, 16, 20, 6, 5, 18, 30, 0.015f, 2, 2, 0};
constexpr Gait kHappyWalk{0.80f, 28, 40, 35, 30, -3, -8, 0.06f, 6, 10, 0};

template <const Gait& G>
void gaitClip(float t, Pose& p) {
  sampleGait(G, t, p);
}

void idle(float t, Pose& p) {
  const float breath = std::sin(kTau * t / 3.0f);
  p.rotate(Bone::Spine, {2 + 1.5f * breath, 0, 0});
  p.rotate(Bone::Head, {-1.5f * breath, 4 * std::sin(kTau * t / 6.0f), 0});
  p.rotate(Bone::ArmL, {0, 0, -4 - breath});
  p.rotate(Bone::ArmR, {0, 0, 4 + breath});
  p.rotate(Bone::ForeArmL, {-8, 0, 0});
  p.rotate(Bone::ForeArmR, {-8, 0, 0});
  p.move(Bone::Hips, {0, 0.005f * breath, 0});
}

void sadIdle(float t, Pose& p) {
  const float sway = std::sin(kTau * t / 4.0f);
  p.rotate(Bone::Spine, {16, 0, 0});
  p.rotate(Bone::Head, {35 + 3 * sway, 0, 0});
  p.rotate(Bone::ArmL, {3, 0, -2});
  p.rotate(Bone::ArmR, {3, 0, 2});
  p.rotate(Bone::Hips, {0, 0, 2 * sway});
  p.rotate(Bone::LegL, {0, 0, -2 * sway});
  p.rotate(Bone::LegR, {0, 0, -2 * sway});
}

// Knocked back by a hurdle: thrown backwards, arms flung out, a step back to catch itself.
void impact(float t, Pose& p) {
  const float k = strikeAndSettle(t, 0.12f, 0.6f, 0.35f);
  p.rotate(Bone::Spine, {-25 * k, 0, 0});
  p.rotate(Bone::Head, {-20 * k, 0, 0});
  p.rotate(Bone::ArmL, {-70 * k, 0, -35 * k});
  p.rotate(Bone::ArmR, {-70 * k, 0, 35 * k});
  p.rotate(Bone::ForeArmL, {-20 * k, 0, 0});
  p.rotate(Bone::ForeArmR, {-20 * k, 0, 0});
  p.rotate(Bone::LegL, {-10 * k, 0, 0});
  p.rotate(Bone::LegR, {25 * k, 0, 0});
  p.rotate(Bone::ShinR, {20 * k, 0, 0});
  p.move(Bone::Hips, {0, -0.05f * k, -0.15f * k});
}

// A win at the table: both fists up, bouncing on the toes.
void victory(float t, Pose& p) {
  const float s = std::sin(kTau * t / 0.8f);
  const float hop = std::max(0.0f, s);
  p.rotate(Bone::ArmL, {-165 + 15 * s, 0, -15});
  p.rotate(Bone::ArmR, {-165 + 15 * s, 0, 15});
  p.rotate(Bone::ForeArmL, {-30, 0, 0});
  p.rotate(Bone::ForeArmR, {-30, 0, 0});
  p.rotate(Bone::Spine, {-8, 0, 0});
  p.rotate(Bone::Head, {-15, 0, 0});
  p.rotate(Bone::LegL, {-15 * (1 - hop), 0, 0});
  p.rotate(Bone::LegR, {-15 * (1 - hop), 0, 0});
  p.rotate(Bone::ShinL, {30 * (1 - hop), 0, 0});
  p.rotate(Bone::ShinR, {30 * (1 - hop), 0, 0});
  p.move(Bone::Hips, {0, 0.12f * hop - 0.05f * (1 - hop), 0});
}

// A loss: stamping, shaking fists, head jerking.
void angry(float t, Pose& p) {
  const float phase = kTau * t / 0.6f;
  const float s = std::sin(phase);
  const float shake = std::sin(2 * phase);
  p.rotate(Bone::ArmL, {-45 + 15 * shake, 0, -20});
  p.rotate(Bone::ArmR, {-45 - 15 * shake, 0, 20});
  p.rotate(Bone::ForeArmL, {-100, 0, 0});
  p.rotate(Bone::ForeArmR, {-100, 0, 0});
  p.rotate(Bone::Spine, {12, 6 * s, 0});
  p.rotate(Bone::Head, {10 + 8 * shake, 0, 0});
  p.rotate(Bone::LegL, {-30 * std::max(0.0f, s), 0, 0});
  p.rotate(Bone::LegR, {-30 * std::max(0.0f, -s), 0, 0});
  p.rotate(Bone::ShinL, {50 * std::max(0.0f, s), 0, 0});
  p.rotate(Bone::ShinR, {50 * std::max(0.0f, -s), 0, 0});
  p.move(Bone::Hips, {0, -0.03f * std::abs(s), 0});
}

// Landing on a stair: a deep crouch that springs back up.
void jumpEnd(float t, Pose& p) {
  const float d = strikeAndSettle(t, 0.12f, 0.6f, 0.0f);
  p.rotate(Bone::LegL, {-45 * d, 0, 0});
  p.rotate(Bone::LegR, {-45 * d, 0, 0});
  p.rotate(Bone::ShinL, {90 * d, 0, 0});
  p.rotate(Bone::ShinR, {90 * d, 0, 0});
  p.rotate(Bone::Spine, {30 * d, 0, 0});
  p.rotate(Bone::Head, {-15 * d, 0, 0});
  p.rotate(Bone::ArmL, {-35 * d, 0, -25 * d});
  p.rotate(Bone::ArmR, {-35 * d, 0, 25 * d});
  p.move(Bone::Hips, {0, -0.3f * d, 0});
}

void clapping(float t, Pose& p) {
  const float phase = kTau * t / 0.5f;
  const float beat = std::sin(phase);
  p.rotate(Bone::ArmL, {-75, 22 + 14 * beat, 0});
  p.rotate(Bone::ArmR, {-75, -22 - 14 * beat, 0});
  p.rotate(Bone::ForeArmL, {-35, 0, 0});
  p.rotate(Bone::ForeArmR, {-35, 0, 0});
  p.rotate(Bone::Head, {-5 + 4 * beat, 0, 0});
  p.rotate(Bone::Spine, {2, 0, 0});
  p.move(Bone::Hips, {0, 0.015f * std::abs(beat), 0});
}

// Into the pool: arms sweep over the head, a hop, then the whole body pitches forwards.
void dive(float t, Pose& p) {
  const float reach = smooth01(t / 0.3f);
  const float pitch = smooth01((t - 0.3f) / 0.6f);
  const float hop = std::sin(3.14159265f * clamp01((t - 0.2f) / 0.6f));
  p.rotate(Bone::ArmL, {-175 * reach, 0, -5});
  p.rotate(Bone::ArmR, {-175 * reach, 0, 5});
  p.rotate(Bone::Head, {20 * pitch, 0, 0});
  p.rotate(Bone::Spine, {15 * pitch, 0, 0});
  p.rotate(Bone::Hips, {75 * pitch, 0, 0});
  p.rotate(Bone::LegL, {-30 * reach * (1 - pitch) + 10 * pitch, 0, 0});
  p.rotate(Bone::LegR, {-30 * reach * (1 - pitch) + 10 * pitch, 0, 0});
  p.rotate(Bone::ShinL, {50 * reach * (1 - pitch), 0, 0});
  p.rotate(Bone::ShinR, {50 * reach * (1 - pitch), 0, 0});
  p.move(Bone::Hips, {0, 0.35f * hop - 0.1f * reach * (1 - pitch), 0});
}

void dance(float t, Pose& p) {
  const float phase = kTau * t / 1.0f;
  const float s = std::sin(phase);
  const float bounce = std::abs(std::sin(phase));
  p.rotate(Bone::Hips, {0, 10 * s, 10 * s});
  p.move(Bone::Hips, {0.05f * s, 0.06f * bounce, 0});
  p.rotate(Bone::Spine, {0, -8 * s, -8 * s});
  p.rotate(Bone::Head, {-5, 15 * s, 6 * s});
  p.rotate(Bone::ArmL, {-100 - 60 * s, 0, -20});
  p.rotate(Bone::ArmR, {-100 + 60 * s, 0, 20});
  p.rotate(Bone::ForeArmL, {-45, 0, 0});
  p.rotate(Bone::ForeArmR, {-45, 0, 0});
  p.rotate(Bone::LegL, {-15 * std::max(0.0f, s), 0, 0});
  p.rotate(Bone::LegR, {-15 * std::max(0.0f, -s), 0, 0});
  p.rotate(Bone::ShinL, {30 * std::max(0.0f, s), 0, 0});
  p.rotate(Bone::ShinR, {30 * std::max(0.0f, -s), 0, 0});
}

// The lean-in of the x2 finale: arms reach round the partner, head tilted to one side.
void boyKiss(float t, Pose& p) {
  const float k = smooth01(t / 0.8f);
  p.rotate(Bone::Spine, {20 * k, 0, 0});
  p.rotate(Bone::Head, {15 * k, 0, -14 * k});
  p.rotate(Bone::ArmL, {-65 * k, 20 * k, 0});
  p.rotate(Bone::ArmR, {-65 * k, -20 * k, 0});
  p.rotate(Bone::ForeArmL, {-55 * k, 0, 0});
  p.rotate(Bone::ForeArmR, {-55 * k, 0, 0});
  p.rotate(Bone::LegL, {-10 * k, 0, 0});
  p.move(Bone::Hips, {0, 0, 0.05f * k});
}

// The lean-in of the x5 finale: on tiptoe, arms up round the neck, one foot popped back.
void bikiniKiss(float t, Pose& p) {
  const float k = smooth01(t / 0.8f);
  p.rotate(Bone::Spine, {14 * k, 0, 0});
  p.rotate(Bone::Head, {8 * k, 0, 15 * k});
  p.rotate(Bone::ArmL, {-125 * k, 15 * k, 0});
  p.rotate(Bone::ArmR, {-125 * k, -15 * k, 0});
  p.rotate(Bone::ForeArmL, {-70 * k, 0, 0});
  p.rotate(Bone::ForeArmR, {-70 * k, 0, 0});
  p.rotate(Bone::LegL, {25 * k, 0, 0});
  p.rotate(Bone::ShinL, {75 * k, 0, 0});
  p.move(Bone::Hips, {0, 0.05f * k, 0.04f * k});
}

}  // namespace

const char* boneName(Bone bone) { return kBoneNames[static_cast<int>(bone)].data(); }

namespace {
// The lengths of the bone names, one bit each: most objects below a figure are no bone, and their
// names are told apart by length before any letter is compared (a level's figures bind thousands).
constexpr uint64_t boneNameLengths() {
  uint64_t bits = 0;
  for (std::string_view name : kBoneNames) bits |= uint64_t{1} << name.size();
  return bits;
}
static_assert([] {
  for (std::string_view name : kBoneNames)
    if (name.empty() || name.size() >= 64) return false;
  return true;
}(), "each bone name's length has its bit");
}  // namespace

int boneIndex(std::string_view objectName) {
  const size_t length = objectName.size();
  if (length >= 64 || !((boneNameLengths() >> length) & 1)) return -1;
  for (int i = 0; i < kBoneCount; ++i)
    if (kBoneNames[i].size() == length && objectName[0] == kBoneNames[i][0] && objectName == kBoneNames[i]) return i;
  return -1;
}

Pose::Pose() {
  rotation.fill(identityQuat());
  offset.fill(Vec3(0.0f));
}

Pose blendPoses(const Pose& a, const Pose& b, float weight) {
  const float w = clamp01(weight);
  Pose out;
  for (int i = 0; i < kBoneCount; ++i) {
    out.rotation[i] = quatNlerp(a.rotation[i], b.rotation[i], w);
    out.offset[i] = lerp(a.offset[i], b.offset[i], w);
  }
  out.selfOffset = lerp(a.selfOffset, b.selfOffset, w);
  out.movesSelf = a.movesSelf || b.movesSelf;
  return out;
}

const std::vector<Clip>& allClips() {
  static const std::vector<Clip> clips = {
      {"Idle", 3.0f, true, idle},
      {"HoboRun", kHoboRun.period, true, gaitClip<kHoboRun>},
      {"PoorRun", kPoorRun.period, true, gaitClip<kPoorRun>},
      {"DecentRun", kDecentRun.period, true, gaitClip<kDecentRun>},
      {"RichRun", kRichRun.period, true, gaitClip<kRichRun>},
      {"MilRun", kMilRun.period, true, gaitClip<kMilRun>},
      {"Impact", 0.6f, false, impact},
      {"Victory", 0.8f, true, victory},
      {"Angry", 0.6f, true, angry},
      {"JumpEnd", 0.6f, false, jumpEnd},
      {"SadIdle", 4.0f, true, sadIdle},
      {"Clapping", 0.5f, true, clapping},
      {"SadWalk", kSadWalk.period, true, gaitClip<kSadWalk>},
      {"HappyWalk", kHappyWalk.period, true, gaitClip<kHappyWalk>},
      {"Walk", kWalk.period, true, gaitClip<kWalk>},
      {"Dive", 1.0f, false, dive},
      {"Dance", 1.0f, true, dance},
      {"BoyKiss", 1.2f, false, boyKiss},
      {"BikiniKiss", 1.2f, false, bikiniKiss},
  };
  return clips;
}

const Clip* findClip(std::string_view name) {
  for (const Clip& c : allClips())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace bd
