// What a level spawns comes from pools: an instance made again from a destroyed one looks exactly
// like a new one, a pool grows when more of its kind are alive at once, and an instance whose
// shape was changed is not kept.
#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <string>

#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/bindings/headless/driver.h"
#include "platform/bindings/headless/dump.h"
#include "platform/bindings/headless/trace_writer.h"
#include "platform/content/src/content_loader.h"
#include "platform/core/path.h"
#include "platform/animation/burst.h"
#include "platform/animation/spinner.h"
#include "support/allocation_counter.h"
#include "platform/engine.h"
#include "platform/render/rendering.h"

namespace bd::testing {
namespace {

ContentResources& shippedContent() {
  static ContentResources content{ContentResources::baseRoots(), baseClipsDir()};
  return content;
}

// Everything game code can read of an object tree: names, tags, active states, poses, every
// described field of every component, the children in order.
std::string snapshot(const GameObject& o) {
  TraceEvent e;
  e.kind = "object";
  e.fields = dumpObject(o);
  e.fields.emplace_back("tag", o.tag());
  e.fields.emplace_back("activeSelf", o.activeSelf());
  std::string out = traceEventToJson(e) + "\n";
  for (const auto& c : o.components()) {
    TraceEvent ce;
    ce.kind = "component";
    ce.fields = dumpComponent(*c);
    const auto* b = dynamic_cast<const Behaviour*>(c.get());
    ce.fields.emplace_back("enabled", b ? b->enabled() : true);
    out += traceEventToJson(ce) + "\n";
  }
  for (const Transform* child : o.transform().children()) out += snapshot(child->gameObject());
  return out;
}

class SpawnPool : public ::testing::TestWithParam<const char*> {
 protected:
  SpawnPool() {
    engine.setResources(&shippedContent());
    engine.addModule<BulletPhysics>();
    t = shippedContent().loadTemplate(GetParam());
  }
  GameObject& spawn() { return engine.scene().instantiate(*t, Vec3(1, 2, 3), quatFromEuler(Vec3(0, 30, 0))); }
  // Lets the instances finish what they started (a burst's pieces are gone after its lifetime) and
  // destroys those that did not go by themselves.
  void retire(const std::vector<Ref<GameObject>>& instances) {
    runSeconds(engine, 2.0f);
    for (const Ref<GameObject>& r : instances)
      if (r) engine.scene().destroy(*r);
    runFrames(engine, 1);
  }

  Engine engine;
  TemplatePtr t;
};

// Every kind the runner spawns, and a track piece with a trigger collider for the physics side.
INSTANTIATE_TEST_SUITE_P(Shipped, SpawnPool,
                         ::testing::Values("Prefabs/Runner/Positive", "Prefabs/Runner/Negative", "Prefabs/Runner/MoneyParticle",
                                           "Prefabs/Runner/HitBurst", "Prefabs/Runner/FallingTile", "Prefabs/Runner/LookBurst3",
                                           "Prefabs/Finish/StepObject", "Prefabs/Track/GoldBar"));

TEST_P(SpawnPool, AnInstanceMadeAgainFromADestroyedOneIsLikeANewOne) {
  Scene& scene = engine.scene();
  Engine freshEngine;
  freshEngine.setResources(&shippedContent());
  freshEngine.addModule<BulletPhysics>();
  const std::string fresh = snapshot(freshEngine.scene().instantiate(*t, Vec3(1, 2, 3), quatFromEuler(Vec3(0, 30, 0))));

  scene.reserveInstances(t, 1);
  ASSERT_EQ(scene.spareInstances(*t), 1u);
  GameObject& first = spawn();
  EXPECT_EQ(snapshot(first), fresh);
  EXPECT_EQ(scene.spareInstances(*t), 0u);
  // Everything a game does to a live instance: it renames, re-tags, moves, scales and switches it,
  // changes the components' fields, aims a tween at it, and runs frames with it.
  runFrames(engine, 3);
  const Ref<GameObject> old = &first;
  first.setName("Renamed");
  first.setTag("GoldBar");
  first.transform().setLocalScale(Vec3(4.0f));
  engine.tweens().moveLocal(first.transform(), Vec3(50, 0, 0), 10.0f);
  for (const auto& c : first.components())
    if (auto* mesh = dynamic_cast<MeshRenderer*>(c.get())) mesh->size = Vec3(9.0f);
  for (const Transform* child : first.transform().children()) child->gameObject().setActive(false);
  retire({old});
  EXPECT_FALSE(old) << "references to the destroyed instance read null";
  ASSERT_EQ(scene.spareInstances(*t), 1u) << "the destroyed instance is kept";

  GameObject& again = spawn();
  EXPECT_EQ(&again, &first) << "made from the kept objects";
  EXPECT_EQ(snapshot(again), fresh);
  runFrames(engine, 2);
  EXPECT_NEAR(again.transform().localPosition().x, 1.0f, 1e-5f) << "the old tween is gone";
  EXPECT_EQ(again.transform().localScale(), t->root.scale);
}

TEST_P(SpawnPool, GrowsWhenMoreAreAliveAtOnceAndKeepsThemAll) {
  Scene& scene = engine.scene();
  scene.reserveInstances(t, 1);
  std::set<GameObject*> alive;
  std::vector<Ref<GameObject>> refs;
  for (int i = 0; i < 3; ++i) {
    GameObject& o = spawn();
    alive.insert(&o);
    refs.emplace_back(&o);
  }
  EXPECT_EQ(scene.spareInstances(*t), 0u);
  retire(refs);
  EXPECT_EQ(scene.spareInstances(*t), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(alive.count(&spawn())) << "instance " << i << " reuses a kept one";
  EXPECT_EQ(scene.spareInstances(*t), 0u);
}

TEST_P(SpawnPool, AnInstanceGivenAnotherShapeIsNotKept) {
  Scene& scene = engine.scene();
  scene.reserveInstances(t, 1);
  GameObject& grown = spawn();
  scene.createObject("Extra", &grown.transform());
  GameObject& added = spawn();
  added.addComponent<TextMesh>();
  scene.destroy(grown);
  scene.destroy(added);
  runFrames(engine, 1);
  EXPECT_EQ(scene.spareInstances(*t), 0u);
}

// A runner's hits, one after another: each brings a sparkle, a score text, falling tiles and a hit
// burst, put under the runner and removed after their times, as the runner does. Once the pools
// have seen the most alive at once, hits and their frames allocate nothing.
TEST(SpawnPools, HitsAllocateNothingOnceThePoolsAreWarm) {
  if (!allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  Engine engine;
  engine.setResources(&shippedContent());
  engine.addModule<BulletPhysics>();
  engine.trace().setSink(nullptr);
  Scene& scene = engine.scene();
  const TemplatePtr sparkle = shippedContent().loadTemplate("Prefabs/Runner/MoneyParticle");
  const TemplatePtr text = shippedContent().loadTemplate("Prefabs/Runner/Positive");
  const TemplatePtr tile = shippedContent().loadTemplate("Prefabs/Runner/FallingTile");
  const TemplatePtr burst = shippedContent().loadTemplate("Prefabs/Runner/HitBurst");
  for (const TemplatePtr& t : {sparkle, text, tile, burst}) scene.reserveInstances(t, 1);
  Burst::reservePieces(scene, 16);
  Transform& runner = scene.createObject("Runner").transform();
  auto hit = [&] {
    scene.instantiate(*sparkle, Vec3(0, 1, 1), identityQuat()).transform().setParent(&runner, true);
    GameObject& score = scene.instantiate(*text, Vec3(0, 2, 0), identityQuat());
    score.transform().setParent(&runner, true);
    scene.destroy(score, 0.5f);
    for (int i = 0; i < 4; ++i) scene.destroy(scene.instantiate(*tile, Vec3(0, 1, 0), identityQuat()), 1.5f);
    scene.destroy(scene.instantiate(*burst, Vec3(0, 3, 0), identityQuat()), 3.0f);
    runFrames(engine, 20);
  };
  for (int i = 0; i < 8; ++i) hit();
  runSeconds(engine, 4.0f);
  const size_t objects = scene.objectCount();
  long allocations = 0;
  {
    AllocationCounter counter;
    for (int i = 0; i < 8; ++i) hit();
    runSeconds(engine, 4.0f);
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(scene.objectCount(), objects) << "everything the hits spawned is gone again";
  EXPECT_GE(scene.spareInstances(*tile), 4u);
}

// Pools filled with room for their bursts' pieces, with piece lists kept, spawn even their
// instances' first lives without allocating: a level's first hits are as quiet as its later ones.
TEST(SpawnPools, AFirstLifeFromReadiedPoolsAllocatesNothing) {
  if (!allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  struct Case {
    const char* what;
    size_t pieceRoom;  // room each spare's root gets for the pieces its burst spawns
    bool quiet;
  };
  const Case cases[] = {{"readied", 32, true}, {"no room for the pieces", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    engine.setResources(&shippedContent());
    engine.addModule<BulletPhysics>();
    engine.trace().setSink(nullptr);
    Scene& scene = engine.scene();
    testing::buildLevelOfObjects(scene, 200, ComponentSpec{"Spinner", Spinner::staticType().create, nullptr});
    const TemplatePtr sparkle = shippedContent().loadTemplate("Prefabs/Runner/MoneyParticle");
    const TemplatePtr burst = shippedContent().loadTemplate("Prefabs/Runner/HitBurst");
    const TemplatePtr tile = shippedContent().loadTemplate("Prefabs/Runner/FallingTile");
    for (const TemplatePtr& t : {sparkle, burst, tile}) scene.reserveInstances(t, 2, c.pieceRoom);
    Burst::reservePieces(scene, 64, 8, 32);
    runFrames(engine, 1);
    const size_t before = scene.objectCount();
    long allocations = 0;
    {
      AllocationCounter counter;
      for (const TemplatePtr& t : {sparkle, burst, tile, tile}) scene.destroy(scene.instantiate(*t, Vec3(0, 1, 0), identityQuat()), 2.0f);
      runFrames(engine, 10);
      allocations = counter.count();
    }
    if (c.quiet)
      EXPECT_EQ(allocations, 0);
    else
      EXPECT_GT(allocations, 0) << "the count tells a first life that grows its lists";
    EXPECT_EQ(scene.spareInstances(*tile), 0u) << "both tiles came from the pool";
    EXPECT_GT(scene.objectCount(), before + 20) << "the bursts' pieces fly";
  }
}

}  // namespace
}  // namespace bd::testing
