/*
 * Registers a stair's number and partner as described fields, without logic.
 */
#include "runner/stairs.h"

namespace bd {

BD_REGISTER(Stairs)

void Stairs::describe(Describer<Stairs>& d) { d.field("stairno", &Stairs::stairno).field("Partner", &Stairs::Partner); }

}  // namespace bd
