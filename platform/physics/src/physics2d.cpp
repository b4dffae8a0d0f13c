// 2D colliders: descriptions, joining and leaving the 2D world, and stay delivery.
#include "platform/physics/physics2d.h"

#include <exception>

namespace bd {

namespace {
Physics2DWorld* worldOf(const Component& c) { return c.engine().module<Physics2DWorld>(); }
}  // namespace

BD_REGISTER(Collider2D)
void Collider2D::describe(Describer<Collider2D>& d) { d.field("offset", &Collider2D::offset).field("isTrigger", &Collider2D::isTrigger); }

void Collider2D::onEnable() {
  if (Physics2DWorld* w = worldOf(*this)) w->addCollider(*this);
}

void Collider2D::onDisable() {
  if (Physics2DWorld* w = worldOf(*this)) w->removeCollider(*this);
}

BD_REGISTER_DERIVED(BoxCollider2D, Collider2D)
void BoxCollider2D::describe(Describer<BoxCollider2D>& d) { d.field("size", &BoxCollider2D::size); }

void Physics2DWorld::deliverStay(Collider2D& self, Collider2D& other) {
  GameObject& target = self.gameObject();
  // By index: a hook may add components.
  for (size_t i = 0; i < target.components().size(); ++i) {
    Component& c = *target.components()[i];
    if (!c.isActiveAndEnabled()) continue;
    try {
      c.onTriggerStay2D(other);
    } catch (const std::exception& e) {
      target.scene().reportHookError(c, "onTriggerStay2D", e);
    }
  }
}

}  // namespace bd
