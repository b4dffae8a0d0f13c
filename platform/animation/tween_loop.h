#pragma once
// A repeating tween set up in content: on its first frame the object is put at `from` and tweened
// to `to` over `duration`, `count` times (-1 for endless), restarting or going back and forth.
// It is an ordinary tween, so pausing all tweens stops it where it is and resuming all goes on.
//   {"type": "TweenLoop", "property": "LocalEuler", "from": [0, 0, 80], "to": [0, 0, -80],
//    "duration": 1.2, "ease": "InOutQuad", "loopType": "Yoyo", "count": -1}
#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"

namespace bd {

class TweenLoop : public Behaviour {
  BD_COMPONENT(TweenLoop)
 public:
  enum class Property { LocalEuler, LocalPosition, Scale };
  static void describe(Describer<TweenLoop>& d);

  Property property = Property::LocalEuler;
  Vec3 from{0.0f};
  Vec3 to{0.0f};
  float duration = 1.0f;
  Ease ease = Ease::Linear;
  LoopType loopType = LoopType::Yoyo;
  int count = -1;

  void onStart() override;
};

}  // namespace bd
