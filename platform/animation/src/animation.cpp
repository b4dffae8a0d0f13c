#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/content/resources.h"

namespace bd {

BD_REGISTER(Animator)
void Animator::describe(Describer<Animator>& d) {
  d.field("controller", &Animator::controller).state("state", &Animator::stateName_);
}

Pose AnimatorState::sample(float t, const Vec3& entryOffset) const {
  Pose pose;
  if (clip) {
    const float local = loop ? std::fmod(t, clip->length) : std::min(t, clip->length);
    clip->sample(local, pose);
    return pose;
  }
  const float k = slideDuration > 0 ? std::clamp(t / slideDuration, 0.0f, 1.0f) : 1.0f;
  const float eased = 1.0f - (1.0f - k) * (1.0f - k) * (1.0f - k);  // out-cubic: quick start, soft stop
  pose.selfOffset = lerp(hasSlideFrom ? slideFrom : entryOffset, slideTo, eased);
  pose.movesSelf = true;
  return pose;
}

// ---- Controller and parameters -------------------------------------------------------------------

void Animator::setController(AnimatorControllerPtr c) {
  controller_ = std::move(c);
  loadedPath_ = controller;
  loadTried_ = true;
  state_ = -1;
  stateName_.clear();
  ready();
}

// The controller, loaded the first time it is needed (and again if the path changed); null when
// there is none, after one log line saying why.
const AnimatorController* Animator::ready() {
  if (!loadTried_ || loadedPath_ != controller) {
    loadTried_ = true;
    loadedPath_ = controller;
    controller_.reset();
    state_ = -1;
    stateName_.clear();
    if (controller.empty()) {
      logLine("Animator on '" + gameObject().name() + "': no controller set");
    } else if (!engine().resources()) {
      logLine("Animator on '" + gameObject().name() + "': no resources to load controller '" + controller + "'");
    } else {
      try {
        controller_ = AnimatorController::parse(engine().resources()->loadText(controller, ".json"), controller + ".json");
      } catch (const std::exception& e) {
        logLine("Animator on '" + gameObject().name() + "': " + e.what());
      }
    }
  }
  if (!controller_) return nullptr;
  if (state_ < 0) {
    flagValues_.clear();
    for (const AnimatorFlag& f : controller_->flags) flagValues_.push_back(f.initial);
    enterState(controller_->initial);
    fading_ = false;
  }
  return controller_.get();
}

void Animator::enterState(int state) {
  if (state_ >= 0) {
    fadeFrom_ = output_;
    fading_ = controller_->crossFade > 0;
    fadeTime_ = 0;
  }
  entryOffset_ = output_.selfOffset;
  state_ = state;
  stateName_ = controller_->states[state].name;
  stateTime_ = 0;
}

void Animator::setTrigger(const std::string& name) {
  Trace& trace = engine().trace();
  if (trace.enabled()) trace.record("anim", {{"object", gameObject().name()}, {"trigger", name}});
  const AnimatorController* c = ready();
  const int trigger = c ? c->findTrigger(name) : -1;
  if (trigger < 0) {
    logLine("Animator on '" + gameObject().name() + "': unknown trigger '" + name + "' ignored");
    return;
  }
  if (!isActiveAndEnabled()) return;
  for (const AnimatorTransition& t : c->transitions)
    if (t.trigger == trigger && (t.from == AnimatorTransition::kAny || t.from == state_)) {
      if (t.to != state_) enterState(t.to);
      return;
    }
}

void Animator::setBool(const std::string& name, bool value) {
  Trace& trace = engine().trace();
  if (trace.enabled()) trace.record("anim", {{"object", gameObject().name()}, {"flag", name}, {"value", value}});
  const AnimatorController* c = ready();
  const int flag = c ? c->findFlag(name) : -1;
  if (flag < 0) {
    logLine("Animator on '" + gameObject().name() + "': unknown flag '" + name + "' ignored");
    return;
  }
  flagValues_[flag] = value;
  if (isActiveAndEnabled()) takeFlagTransition();
}

bool Animator::getBool(const std::string& name) {
  const AnimatorController* c = ready();
  const int flag = c ? c->findFlag(name) : -1;
  if (flag < 0) {
    logLine("Animator on '" + gameObject().name() + "': unknown flag '" + name + "' read as false");
    return false;
  }
  return flagValues_[flag];
}

std::string Animator::currentState() {
  ready();
  return stateName_;
}

// At most one flag transition per call, so two states that hand over to each other on the same
// flag value cannot loop.
bool Animator::takeFlagTransition() {
  for (const AnimatorTransition& t : controller_->transitions)
    if (t.flag >= 0 && flagValues_[t.flag] == t.value && t.to != state_ &&
        (t.from == AnimatorTransition::kAny || t.from == state_)) {
      enterState(t.to);
      return true;
    }
  return false;
}

namespace {
size_t objectsBelow(const Transform& t) {
  size_t n = 0;
  for (const Transform* child : t.children()) n += 1 + objectsBelow(*child);
  return n;
}
}  // namespace

// ---- Enabled changes -----------------------------------------------------------------------------

// A controller named by content is read as the animator is made (with its level), and its bones
// get their room, so that its first update allocates nothing.
void Animator::onCreate() {
  tracedEnabled_ = enabled();
  if (!controller.empty() && engine().resources()) ready();
  // Room for every object below, so that a figure with several looks, or a bone name met twice,
  // grows no list when a look is switched on in play.
  const size_t room = std::max(static_cast<size_t>(kBoneCount), objectsBelow(transform()));
  bones_.reserve(room);
  liveBones_.reserve(room);
}

void Animator::onEnable() {
  if (!tracedEnabled_) recordEnabled(true);
}

void Animator::onDisable() {
  if (!enabled() && tracedEnabled_) recordEnabled(false);
}

void Animator::recordEnabled(bool on) {
  tracedEnabled_ = on;
  Trace& trace = engine().trace();
  if (trace.enabled()) trace.record("anim", {{"object", gameObject().name()}, {"enabled", on}});
}

// ---- Posing --------------------------------------------------------------------------------------

void Animator::onUpdate() {
  const AnimatorController* c = ready();
  if (!c) return;
  takeFlagTransition();
  const float dt = engine().clock().deltaTime();
  stateTime_ += dt;
  const AnimatorState& state = c->states[state_];
  Pose pose = state.sample(stateTime_, entryOffset_);
  if (fading_) {
    fadeTime_ += dt;
    if (fadeTime_ >= c->crossFade)
      fading_ = false;
    else
      pose = blendPoses(fadeFrom_, pose, fadeTime_ / c->crossFade);
  }
  output_ = pose;
  bindBones();
  applyPose(output_);
}

// Bones are looked up among the active descendants whenever the hierarchy has changed, so switching
// looks on and off moves the animation to whichever look shows. A bone's rest pose is taken the
// first time it is seen and kept, so a look switched off and on again returns to the same rest.
void Animator::bindBones() {
  const uint64_t version = scene().hierarchyVersion();
  if (bound_ && version == boundVersion_) return;
  bound_ = true;
  boundVersion_ = version;
  bones_.erase(std::remove_if(bones_.begin(), bones_.end(), [](const BoneBinding& b) { return !b.bone; }), bones_.end());
  liveBones_.clear();
  for (Transform* child : transform().children()) collectBones(*child);
}

void Animator::collectBones(Transform& t) {
  GameObject& o = t.gameObject();
  if (!o.activeInHierarchy()) return;
  if (o.getComponent<Animator>()) return;  // a figure with its own controller poses itself
  const int bone = boneIndex(o.name());
  if (bone >= 0) {
    // Dead bindings were dropped at the start of the walk, so the raw pointers are current.
    auto found = std::find_if(bones_.begin(), bones_.end(), [&](const BoneBinding& b) { return b.raw == &t; });
    if (found == bones_.end()) {
      bones_.push_back(BoneBinding{Ref<Transform>(&t), &t, bone, t.localPosition(), t.localRotation()});
      found = bones_.end() - 1;
    }
    liveBones_.push_back(static_cast<size_t>(found - bones_.begin()));
  }
  for (Transform* child : t.children()) collectBones(*child);
}

void Animator::applyPose(const Pose& pose) {
  for (size_t i : liveBones_) {
    const BoneBinding& b = bones_[i];
    Transform& t = *b.raw;
    t.setLocalRotation(b.restRotation * pose.rotation[b.index]);
    t.setLocalPosition(b.restPosition + pose.offset[b.index]);
  }
  if (pose.movesSelf) {
    const Vec3 now = transform().localPosition();
    if (!selfRestKnown_) {
      selfRest_ = now;
      selfRestKnown_ = true;
    } else {
      selfRest_ += now - lastSelfWrite_;  // moved by someone else (a layout pass): slide around the new place
    }
    lastSelfWrite_ = selfRest_ + pose.selfOffset;
    transform().setLocalPosition(lastSelfWrite_);
  }
}

}  // namespace bd
