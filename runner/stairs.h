#pragma once
// A stair of the finish staircase (also carried by the volumes that record the stair reached).
// Its children: 0 the landing point, 1 the arrival decoration, 2 the approach point.
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Stairs : public Component {
  BD_COMPONENT(Stairs)
 public:
  static void describe(Describer<Stairs>& d);
  int stairno = 0;
  Ref<GameObject> Partner;  // the partner figure waiting at this stair
};

}  // namespace bd
