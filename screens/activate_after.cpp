/*
 * Starts a fresh countdown on each enable and activates the target when it ends.
 */
#include "screens/activate_after.h"

namespace bd {

BD_REGISTER(ActivateAfter)

void ActivateAfter::describe(Describer<ActivateAfter>& d) { d.field("target", &ActivateAfter::target).field("delay", &ActivateAfter::delay); }

void ActivateAfter::onEnable() {
  // A countdown left from an earlier enable would otherwise fire too early.
  stopAllSequences();
  startSequence(activateLater());
}

Sequence ActivateAfter::activateLater() {
  co_await wait(delay);
  if (target) target->setActive(true);
}

}  // namespace bd
