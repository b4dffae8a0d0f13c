/*
 * Registers the turn marker and exposes the two values Player::enterTurnMarker copies.
 */
#include "runner/enter.h"

namespace bd {

BD_REGISTER(Enter)

void Enter::describe(Describer<Enter>& d) { d.field("No", &Enter::No).field("Rotation", &Enter::Rotation); }

}  // namespace bd
