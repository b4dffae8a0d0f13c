#pragma once
// Components that exist only in the content tests, so loading is tested on every field kind
// without waiting for the game's own components.
#include <string>
#include <vector>

#include "platform/core/describe.h"
#include "platform/ui/ui.h"

namespace bd::testing {

enum class LoopMode { Loop, Reverse, Stop };

// A behaviour with a field of every kind content can set, one internal state field and one
// bindable operation.
class LoaderProbe : public Behaviour {
  BD_COMPONENT(LoaderProbe)
 public:
  static void describe(Describer<LoaderProbe>& d);
  void Go() { ++goCalls; }

  bool flag = false;
  int laps = 0;
  float speed = 0;
  std::string label;
  Vec3 offset{0.0f};
  Color tint;
  Quat turn{1, 0, 0, 0};
  LoopMode mode = LoopMode::Loop;
  Ref<GameObject> target;
  Ref<Transform> anchor;
  Ref<LoaderProbe> partner;
  TemplatePtr spawn;
  MaterialPtr material;
  AudioClipPtr clip;
  SpritePtr icon;
  std::vector<Ref<Transform>> waypoints;
  std::vector<float> weights;
  std::vector<std::string> words;
  int goCalls = 0;  // state
};

// Binds operations by name, as the UI's buttons do.
class LoaderButton : public Component {
  BD_COMPONENT(LoaderButton)
 public:
  static void describe(Describer<LoaderButton>& d);
  std::vector<Ref<GameObject>> targets;
  std::vector<std::string> operations;
};

}  // namespace bd::testing
