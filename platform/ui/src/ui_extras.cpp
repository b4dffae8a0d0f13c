/*
 * Two small components: one switches its target on after a delay, the other writes a stored
 * integer into the Text on its own object. Both log a line and do nothing more when their set-up
 * is incomplete. The delay runs as a sequence begun in onEnable and stopped in onDisable, so
 * hiding the object and showing it again starts the wait from zero.
 */
#include "platform/ui/ui_extras.h"

#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace bd {

BD_REGISTER(ActivateAfterDelay)
BD_REGISTER(StoredIntText)

void ActivateAfterDelay::describe(Describer<ActivateAfterDelay>& d) {
  d.field("target", &ActivateAfterDelay::target).field("delay", &ActivateAfterDelay::delay);
}

void ActivateAfterDelay::onEnable() {
  if (!target) {
    logLine("ActivateAfterDelay on '" + gameObject().name() + "' has no target to show");
    return;
  }
  startSequence(activateLater());
}

// Switched off or out of view: the wait under way no longer counts.
void ActivateAfterDelay::onDisable() { stopAllSequences(); }

Sequence ActivateAfterDelay::activateLater() {
  co_await wait(delay);
  // Tested again because the target can change or go away during the wait.
  if (target) target->setActive(true);
}

void StoredIntText::describe(Describer<StoredIntText>& d) { d.field("key", &StoredIntText::key); }

void StoredIntText::onStart() {
  Text* text = gameObject().getComponent<Text>();
  if (!text) {
    logLine("StoredIntText on '" + gameObject().name() + "' has no Text to write \"" + key + "\" into");
    return;
  }
  if (key.empty()) {
    logLine("StoredIntText on '" + gameObject().name() + "' names no stored key");
    return;
  }
  text->setText(std::to_string(engine().store().getInt(key)));
}

}  // namespace bd
