#pragma once
// A turn marker: inside it the runner turns with the path; it also tells the runner the axis and
// heading of the stretch that follows.
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Enter : public Component {
  BD_COMPONENT(Enter)
 public:
  static void describe(Describer<Enter>& d);
  int No = 0;          // axis code of the next stretch: 0 runs along +z, 1 along +x
  float Rotation = 0;  // yaw of the next stretch, degrees
};

}  // namespace bd
