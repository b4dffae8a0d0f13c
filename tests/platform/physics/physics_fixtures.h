#pragma once
// Small worlds for physics tests: an engine with the Bullet and Box2D modules, objects with
// bodies and colliders built in code, and a behaviour that writes the trigger events it gets.
#include <string>
#include <vector>

#include "platform/bindings/box2d/box2d_physics.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/bindings/headless/driver.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics2d.h"

namespace bd::testing {

using Events = std::vector<std::string>;

// Writes "<label> enter <other object>" / "exit" / "stay2d" into a shared list.
class TriggerLog : public Behaviour {
 public:
  TriggerLog(Events* events, std::string label) : events_(events), label_(std::move(label)) {}
  void onTriggerEnter(Collider& other) override { note("enter", other.gameObject().name()); }
  void onTriggerExit(Collider& other) override { note("exit", other.gameObject().name()); }
  void onTriggerStay2D(Collider2D& other) override { note("stay2d", other.gameObject().name()); }

 private:
  void note(const char* what, const std::string& other) { events_->push_back(label_ + " " + what + " " + other); }
  Events* events_;
  std::string label_;
};

class PhysicsWorldTest : public ::testing::Test {
 protected:
  Events events;  // outlives the engine, whose shutdown may still reach the logs
  Engine engine;
  BulletPhysics& physics = engine.addModule<BulletPhysics>();
  Box2DPhysics& physics2d = engine.addModule<Box2DPhysics>();
  Scene& scene = engine.scene();

  GameObject& object(const std::string& name, const Vec3& position, Transform* parent = nullptr) {
    GameObject& o = scene.createObject(name, parent);
    o.transform().setPosition(position);
    return o;
  }
  BoxCollider& box(GameObject& o, const Vec3& size, bool trigger = false) {
    auto& c = o.addComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  Rigidbody& body(GameObject& o, bool kinematic, bool gravity = true) {
    auto& b = o.addComponent<Rigidbody>();
    b.isKinematic = kinematic;
    b.useGravity = gravity;
    return b;
  }
  TriggerLog& log(GameObject& o, const std::string& label) { return o.addComponent<TriggerLog>(&events, label); }
  // A static floor whose top is at y = 0.
  GameObject& ground(float width = 40.0f) {
    GameObject& g = object("Ground", Vec3(0, -0.5f, 0));
    box(g, Vec3(width, 1, width));
    return g;
  }
  // One frame of one fixed step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.runFrame(engine.fixedDeltaTime);
  }
  Events take() {
    Events out;
    out.swap(events);
    return out;
  }
};

}  // namespace bd::testing
