// One 50 Hz physics step of a level-sized world: the runner's body moved by its script along a
// 450 m track lined with 300 trigger volumes, and two ragdoll figures (22 limbs) lying where a
// crash left them; and the same step over a shipped level's own hierarchy (colliders nested
// under its track, items and runner) with a ragdoll kept tumbling. Goal: under 100 microseconds
// a step on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "flow/game_manager.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/content/src/content_loader.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"

namespace {

using bd::Vec3;

constexpr float kTrackLength = 450.0f;

bd::BoxCollider& addBox(bd::GameObject& o, const Vec3& size, const Vec3& center, bool trigger) {
  auto& c = o.addComponent<bd::BoxCollider>();
  c.size = size;
  c.center = center;
  c.isTrigger = trigger;
  return c;
}

// The runner as its prefab builds it: a dynamic body without gravity, turned only by its script,
// and a box and a capsule on its body object.
bd::GameObject& buildRunner(bd::Scene& scene) {
  bd::GameObject& runner = scene.createObject("Runner");
  auto& rb = runner.addComponent<bd::Rigidbody>();
  rb.useGravity = false;
  rb.constraints = bd::Rigidbody::Constraints::FreezeRotation;
  rb.mass = 70;
  bd::GameObject& body = scene.createObject("Body", &runner.transform());
  addBox(body, Vec3(0.7f, 1.7f, 0.7f), Vec3(0, 1.0f, 0.15f), false);
  auto& capsule = body.addComponent<bd::CapsuleCollider>();
  capsule.radius = 0.35f;
  capsule.height = 1.8f;
  capsule.center = Vec3(0, 1.0f, 0);
  return runner;
}

void buildTrack(bd::Scene& scene) {
  bd::GameObject& ground = scene.createObject("Track");
  ground.transform().setPosition(Vec3(0, -0.5f, kTrackLength / 2));
  addBox(ground, Vec3(8, 1, kTrackLength + 20), Vec3(0), false);
  // Gold bars, gates and hurdles in three lanes.
  for (int i = 0; i < 300; ++i) {
    bd::GameObject& v = scene.createObject("Volume");
    v.transform().setPosition(Vec3(static_cast<float>(i % 3 - 1) * 1.5f, 0.75f, 5.0f + 1.5f * static_cast<float>(i)));
    addBox(v, Vec3(1.2f, 1.5f, 0.5f), Vec3(0), true);
  }
}

void dropRagdolls(bd::Engine& engine, bd::ContentResources& content) {
  bd::TemplatePtr figure = content.loadTemplate("Prefabs/RagdollFigure");
  for (float x : {-2.5f, 2.5f}) {
    bd::GameObject& f = engine.scene().instantiate(*figure, Vec3(x, 0, 20), bd::identityQuat());
    for (bd::Rigidbody* rb : f.getComponentsInChildren<bd::Rigidbody>()) rb->isKinematic = false;
    for (bd::Collider* c : f.getComponentsInChildren<bd::Collider>(true)) c->setEnabled(true);
    f.getComponentsInChildren<bd::Rigidbody>()[1]->setVelocity(Vec3(0, 0, -2.5f));
  }
}

void PhysicsStepLevel(benchmark::State& state) {
  const bool ragdolls = state.range(0) != 0;
  bd::Engine engine;
  bd::ContentResources content(bd::ContentResources::baseRoots(), bd::baseClipsDir());
  engine.setResources(&content);
  auto& physics = engine.addModule<bd::BulletPhysics>();
  buildTrack(engine.scene());
  bd::GameObject& runner = buildRunner(engine.scene());
  if (ragdolls) dropRagdolls(engine, content);
  const float dt = engine.fixedDeltaTime;
  // The limbs come to rest.
  for (int i = 0; i < 500; ++i) physics.fixedStep(engine, dt);

  float z = 0;
  int steps = 0;
  for (auto _ : state) {
    // 5 m/s forward, swaying across the lanes; back to the start at the end of the track.
    z = z + 5.0f * dt > kTrackLength ? 0.0f : z + 5.0f * dt;
    runner.transform().setPosition(Vec3(2.0f * std::sin(z * 0.2f), 0, z));
    physics.fixedStep(engine, dt);
    ++steps;
  }
  state.counters["bodies"] = static_cast<double>(physics.bodyCount());
  state.counters["colliders"] = static_cast<double>(physics.colliderCount());
  state.counters["joints"] = static_cast<double>(physics.jointCount());
  state.counters["awake"] = static_cast<double>(physics.awakeBodyCount());
}
BENCHMARK(PhysicsStepLevel)->ArgName("ragdolls")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Only the physics takes part: the level's game behaviours are switched off once it is built.
void keepOnlyPhysics(bd::GameObject& root) {
  for (bd::Behaviour* b : root.getComponentsInChildren<bd::Behaviour>(true))
    if (!dynamic_cast<bd::Collider*>(b) && !dynamic_cast<bd::Rigidbody*>(b)) b->setEnabled(false);
}

void PhysicsStepShippedLevel(benchmark::State& state) {
  bd::Engine engine;
  bd::ContentResources content(bd::ContentResources::baseRoots(), bd::baseClipsDir());
  // The runner's looks ask for the game controller when they are enabled, as they do in the game;
  // it comes before the content so that it reads nothing ahead.
  engine.scene().createObject("GameManager").addComponent<bd::GameManager>();
  engine.setResources(&content);
  auto& physics = engine.addModule<bd::BulletPhysics>();
  bd::GameObject& level = engine.scene().instantiate(*content.loadTemplate("Levels/Level 20"));
  keepOnlyPhysics(level);
  bd::Transform* runner = level.transform().find("Runner");
  if (!runner) throw std::runtime_error("the level has no Runner");
  bd::GameObject& figure = engine.scene().instantiate(*content.loadTemplate("Prefabs/RagdollFigure"), Vec3(0, 1, 30), bd::identityQuat());
  std::vector<bd::Rigidbody*> limbs = figure.getComponentsInChildren<bd::Rigidbody>();
  for (bd::Rigidbody* rb : limbs) rb->isKinematic = false;
  for (bd::Collider* c : figure.getComponentsInChildren<bd::Collider>(true)) c->setEnabled(true);
  const float dt = engine.fixedDeltaTime;
  physics.fixedStep(engine, dt);

  const Vec3 start = runner->position();
  float z = 0;
  int steps = 0;
  for (auto _ : state) {
    z = z + 5.0f * dt > kTrackLength ? 0.0f : z + 5.0f * dt;
    runner->setPosition(start + Vec3(0, 0, z));
    // A kick every second keeps the limbs from going to sleep.
    if (steps++ % 50 == 0) limbs[1]->setVelocity(Vec3(0, 3.0f, -2.5f));
    physics.fixedStep(engine, dt);
  }
  state.counters["bodies"] = static_cast<double>(physics.bodyCount());
  state.counters["colliders"] = static_cast<double>(physics.colliderCount());
  state.counters["awake"] = static_cast<double>(physics.awakeBodyCount());
}
BENCHMARK(PhysicsStepShippedLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
