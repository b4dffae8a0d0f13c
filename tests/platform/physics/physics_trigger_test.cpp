// Trigger volumes: enter and leave for a runner moved by a script, colliders that go away, triggers
// placed over a still body, overlapping volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics_fixtures.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

using testing::AllocationCounter;
using testing::Events;
using testing::PhysicsWorldTest;

class Triggers : public testing::PhysicsWorldTest {
 protected:
  // The runner: a kinematic body on the root (which gets the events) and its box on a child.
  GameObject& runner = object("Runner", Vec3(0, 0.5f, 0));
  GameObject& runnerBody = object("Body", Vec3(0, 0.5f, 0), &runner.transform());
  Rigidbody& runnerRb = body(runner, true);
  BoxCollider& runnerBox = box(runnerBody, Vec3(1));

  Triggers() { log(runner, "runner"); }

  GameObject& trigger(const std::string& name, float z, float depth = 1.0f) {
    GameObject& g = object(name, Vec3(0, 0.5f, z));
    box(g, Vec3(2, 2, depth), true);
    log(g, name);
    return g;
  }
  void runnerTo(float z) { runner.transform().setPosition(Vec3(0, 0.5f, z)); }
};

TEST_F(Triggers, RunnerMovedThroughVolumesEntersAndLeavesEachOnce) {
  trigger("GoldBar", 5);
  trigger("Gate", 10);
  // The runner's half depth plus the volume's: where shapes really meet.
  const float reach = 0.5f + 0.5f;
  float enteredAt = -1;
  for (int i = 0; i <= 150; ++i) {
    runnerTo(0.1f * static_cast<float>(i));
    step();
    if (enteredAt < 0 && !events.empty()) enteredAt = runner.transform().position().z;
  }
  EXPECT_EQ(events, (Events{"runner enter GoldBar", "GoldBar enter Body", "runner exit GoldBar", "GoldBar exit Body",
                            "runner enter Gate", "Gate enter Body", "runner exit Gate", "Gate exit Body"}));
  // Not when the bounding boxes first touch, but when the shapes do.
  EXPECT_GT(enteredAt, 5.0f - reach - 0.01f);
  EXPECT_LE(enteredAt, 5.0f - reach + 0.11f);
}

TEST_F(Triggers, EventsReachOnlyActiveEnabledBehaviours) {
  trigger("Gate", 0);
  auto& off = log(runner, "off");
  off.setEnabled(false);
  step();
  EXPECT_EQ(take(), (Events{"runner enter Gate", "Gate enter Body"}));
}

TEST_F(Triggers, ADisabledColliderStopsReportingUntilEnabledAgain) {
  GameObject& gate = trigger("Gate", 0);
  auto& gateBox = *gate.getComponent<BoxCollider>();
  step();
  ASSERT_EQ(take().size(), 2u);

  gateBox.setEnabled(false);
  step();
  runnerTo(5);
  step();
  runnerTo(0);
  step();
  EXPECT_EQ(take(), Events{}) << "no exit for a switched-off volume, and no enter while it is off";

  gateBox.setEnabled(true);
  step();
  EXPECT_EQ(take(), (Events{"runner enter Gate", "Gate enter Body"}));

  runnerBox.setEnabled(false);
  runnerTo(5);
  step();
  runnerTo(0);
  step();
  EXPECT_EQ(take(), Events{}) << "the runner's own collider switched off";
}

TEST_F(Triggers, AVolumePlacedOverABodyThatNeverMovedReportsEnter) {
  step(10);
  // Placed during a frame by a script, like a spawned pick-up.
  Template t;
  t.path = "Tests/Pickup";
  t.root.name = "Pickup";
  t.root.components.push_back(ComponentSpec{"BoxCollider", [] {
                                              auto c = std::make_unique<BoxCollider>();
                                              c->isTrigger = true;
                                              return c;
                                            },
                                            nullptr});
  scene.instantiate(t, Vec3(0, 0.5f, 0), identityQuat());
  step();
  EXPECT_EQ(take(), Events{"runner enter Pickup"});
}

TEST_F(Triggers, LeavingOneOfTwoOverlappingVolumesExitsOnlyThatOne) {
  trigger("Enter", 0, 4);  // spans z -2..2
  trigger("Wide", 2, 8);   // spans z -2..6
  step();
  ASSERT_EQ(take().size(), 4u);
  runnerTo(4);
  step(3);
  EXPECT_EQ(take(), (Events{"runner exit Enter", "Enter exit Body"}));
  runnerTo(8);
  step();
  EXPECT_EQ(take(), (Events{"runner exit Wide", "Wide exit Body"}));
}

TEST_F(Triggers, DestroyedVolumeLeavesTheWorldWithoutEvents) {
  GameObject& gate = trigger("Gate", 0);
  trigger("Next", 5);
  step();
  take();
  const size_t before = physics.colliderCount();
  scene.destroy(gate);
  step();
  EXPECT_EQ(physics.colliderCount(), before - 1);
  runnerTo(5);
  step();
  EXPECT_EQ(take(), (Events{"runner enter Next", "Next enter Body"})) << "no exit sent for the destroyed gate";
}

// An object destroyed in a frame still takes part in that frame's step, but meets nothing new
// there, whichever side of the pair it is and however far up the destroyed object sits; a volume
// beside something unrelated that goes still meets the runner.
TEST_F(PhysicsWorldTest, WhatGoesAtTheEndOfTheFrameMeetsNothingNewInItsLastStep) {
  enum class Goes { Runner, Volume, VolumesParent, Other };
  const struct {
    const char* name;
    Goes goes;
    bool placedOverRunner;  // the volume comes under the waiting runner, or the runner moves into it
    Events expected;
  } cases[] = {
      {"a volume placed over a runner that goes", Goes::Runner, true, {}},
      {"a runner moved into a volume that goes", Goes::Volume, false, {}},
      {"a runner moved into a volume whose parent goes", Goes::VolumesParent, false, {}},
      {"a volume placed under a parent that goes", Goes::VolumesParent, true, {}},
      {"a runner moved into a volume while something else goes", Goes::Other, false, {"Runner enter Gate", "Gate enter Box"}},
      {"a volume placed over a runner while something else goes", Goes::Other, true, {"Runner enter Gate", "Gate enter Box"}},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    x += 20.0f;  // each case in a place of its own
    GameObject& runner = object("Runner", Vec3(x, 0.5f, 0));
    body(runner, true);
    box(object("Box", Vec3(x, 0.5f, 0), &runner.transform()), Vec3(1));
    log(runner, "Runner");
    GameObject& other = object("Other", Vec3(x, 0.5f, -10));
    box(other, Vec3(1), true);
    GameObject& holder = object("Holder", Vec3(x, 0, 0));
    auto placeGate = [&](float z) {
      GameObject& gate = object("Gate", Vec3(x, 0.5f, z), &holder.transform());
      box(gate, Vec3(2, 2, 1), true);
      log(gate, "Gate");
      return &gate;
    };
    GameObject* gate = c.placedOverRunner ? nullptr : placeGate(5.0f);
    step(2);
    ASSERT_EQ(take(), Events{}) << c.name;

    if (c.placedOverRunner)
      gate = placeGate(0.0f);
    else
      runner.transform().setPosition(Vec3(x, 0.5f, 5.0f));
    GameObject* goes = c.goes == Goes::Runner ? &runner : c.goes == Goes::Volume ? gate : c.goes == Goes::VolumesParent ? &holder : &other;
    scene.destroy(*goes);
    step();
    EXPECT_EQ(take(), c.expected) << c.name;
  }
}

TEST_F(Triggers, AHookThatSwitchesTheRunnerOffStopsLaterEvents) {
  // Two volumes entered in the same step; the first handler turns the runner's collider off (a crash).
  struct Crash : Behaviour {
    BoxCollider* target = nullptr;
    void onTriggerEnter(Collider&) override { target->setEnabled(false); }
  };
  GameObject& hurdle = trigger("Hurdle", 0);
  trigger("Gate", 0.5f);
  hurdle.addComponent<Crash>().target = &runnerBox;
  step();
  const Events got = take();
  // Whichever comes first, nothing is delivered after the runner's collider went off.
  ASSERT_FALSE(got.empty());
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] == "Hurdle enter Body") {
      EXPECT_EQ(i + 1, got.size()) << "events after the crash: " << got.size() - i - 1;
    }
}

TEST_F(Triggers, StaticCollidersMeetNoVolumes) {
  // A trigger over a collider without a body (the track under a gate) reports nothing.
  GameObject& ground = object("Ground", Vec3(0, 0.5f, 20));
  box(ground, Vec3(4, 1, 4));
  log(ground, "ground");
  trigger("Gate", 20);
  step(3);
  EXPECT_EQ(take(), Events{});
}

// A volume that a tween scales takes its size of each step: growing, it reaches the runner where its
// new size first touches it; shrinking back, it lets the runner go.
TEST_F(Triggers, AVolumeScaledStepByStepMeetsTheRunnerAtTheSizeOfThatStep) {
  GameObject& volume = trigger("Growing", 3);
  step();
  int enteredAt = -1, exitedAt = -1;
  for (int i = 1; i <= 40; ++i) {
    // Depth 1 scaled by s reaches z = 3 - s/2; the runner's box ends at 0.5: they meet at s = 5.
    const float s = i <= 20 ? 0.5f * static_cast<float>(i) : 0.5f * static_cast<float>(40 - i);
    volume.transform().setLocalScale(Vec3(1, 1, s));
    step();
    for (const std::string& e : take()) {
      if (e == "runner enter Growing") enteredAt = i;
      if (e == "runner exit Growing") exitedAt = i;
    }
  }
  EXPECT_EQ(enteredAt, 10) << "at scale 5, where the faces meet";
  EXPECT_EQ(exitedAt, 31) << "at scale 4.5, apart again";
}

// Pairs of shapes come and go every time the runner passes volumes; once the world has seen that
// once, passing again allocates nothing (the physics library's blocks are kept and reused).
// A volume hung deep below the runner (a level's items sit a few objects down, some far more) rides
// with it in and out of a gate, and still does once its chain is hung elsewhere on the runner.
TEST_F(Triggers, AVolumeAnyDepthBelowTheRunnerRidesWithIt) {
  trigger("Gate", 5);
  runnerBox.setEnabled(false);  // only the hung volume meets the gate
  for (int depth : {1, 11, 12, 13, 30}) {
    SCOPED_TRACE(depth);
    Transform* below = &runner.transform();
    GameObject* top = nullptr;
    for (int i = 0; i < depth; ++i) {
      below = &object("Link", Vec3(0, 0.5f, 0), below).transform();
      if (!top) top = &below->gameObject();
    }
    box(below->gameObject(), Vec3(0.2f), true);
    for (Transform* hook : {&runner.transform(), &runnerBody.transform()}) {
      top->transform().setParent(hook, true);
      runnerTo(5);
      step();
      EXPECT_EQ(take(), (Events{"runner enter Gate", "Gate enter Link"}));
      runnerTo(0);
      step();
      EXPECT_EQ(take(), (Events{"runner exit Gate", "Gate exit Link"}));
    }
    scene.destroy(*top);
    step();
  }
}

TEST_F(PhysicsWorldTest, PassingVolumesAgainAllocatesNothingOnceWarm) {
  if (!allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  GameObject& runner = object("Runner", Vec3(0, 0.5f, 0));
  body(runner, true);
  box(object("Body", Vec3(0, 0.5f, 0), &runner.transform()), Vec3(1));
  for (int v = 0; v < 4; ++v) box(object("Volume", Vec3(0, 0.5f, 3.0f + 3.0f * static_cast<float>(v))), Vec3(2, 2, 1), true);
  engine.trace().setSink(nullptr);
  auto pass = [&] {
    for (int i = 0; i <= 150; ++i) {
      runner.transform().setPosition(Vec3(0, 0.5f, 0.1f * static_cast<float>(i)));
      step();
    }
  };
  pass();
  pass();
  long allocations = 0;
  {
    AllocationCounter counter;
    for (int i = 0; i < 3; ++i) pass();
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace bd
