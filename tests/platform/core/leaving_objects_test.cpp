// A destroyed instance leaves the scene in the frame it is destroyed in, though its memory is
// released over the frames after: from the end of that frame nothing of it is found, reached or
// run, and every part of it still ends exactly once.
#include <gtest/gtest.h>

#include "platform/core/core_fixtures.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

// Counts its updates and its end; it keeps a sequence going every frame while it lives.
struct Ticker : Behaviour {
  Ticker(int* updates, int* steps, int* ends) : updates_(updates), steps_(steps), ends_(ends) {}
  ~Ticker() override { ++*ends_; }
  void onStart() override { startSequence(tick()); }
  void onUpdate() override { ++*updates_; }
  Sequence tick() {
    for (;;) {
      co_await nextFrame();
      ++*steps_;
    }
  }
  int* updates_;
  int* steps_;
  int* ends_;
};

class LeavingObjects : public ::testing::Test {
 protected:
  int updates = 0, steps = 0, ends = 0;  // outlive the engine
  Engine engine;
  Scene& scene = engine.scene();

  // A level-sized instance: more objects than a frame releases.
  Template level(int parts) {
    Template t;
    t.path = "Tests/Level";
    t.root = testing::node("Level");
    for (int i = 0; i < parts; ++i) {
      TemplateNode part = testing::node("Part", {testing::node("Piece")});
      part.children[0].components.push_back(ComponentSpec{
          "Ticker", [this] { return std::make_unique<Ticker>(&updates, &steps, &ends); }, nullptr});
      t.root.children.push_back(std::move(part));
    }
    return t;
  }
};

TEST_F(LeavingObjects, NothingOfAnInstanceIsReachedAfterItsFrameAndEachPartEndsOnce) {
  constexpr int kParts = 600;
  const Template t = level(kParts);
  GameObject& survivor = scene.createObject("Survivor");
  GameObject& root = scene.instantiate(t);
  Ref<GameObject> rootRef(&root);
  Ref<Ticker> tickerRef(root.transform().child(kParts - 1)->child(0)->gameObject().getComponent<Ticker>());
  runFrames(engine, 2);
  ASSERT_EQ(updates, 2 * kParts);
  ASSERT_GT(steps, 0);

  scene.destroy(root);
  runFrames(engine, 1);
  const int updatesThen = updates, stepsThen = steps;
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(tickerRef);
  EXPECT_EQ(scene.objectCount(), 1u);
  EXPECT_EQ(scene.find("Part"), nullptr);
  EXPECT_EQ(scene.findObjectOfType<Ticker>(), nullptr);
  EXPECT_EQ(survivor.transform().childCount(), 0);

  {
    testing::AllocationCounter counter;
    runFrames(engine, 20);  // enough to release every part
    if (testing::allocationsCounted()) {
      EXPECT_EQ(counter.count(), 0) << "releasing memory allocates nothing";
    }
  }
  EXPECT_EQ(updates, updatesThen) << "a part was updated after its frame";
  EXPECT_EQ(steps, stepsThen) << "a part's sequence ran after its frame";
  EXPECT_EQ(ends, kParts);

  // A new instance takes the old one's place as any other would.
  GameObject& again = scene.instantiate(t);
  runFrames(engine, 1);
  EXPECT_EQ(again.transform().childCount(), kParts);
  EXPECT_EQ(updates, updatesThen + kParts);
}

TEST_F(LeavingObjects, WhatIsStillToBeReleasedEndsWithTheScene) {
  {
    Engine other;
    other.scene().instantiate(level(400));
    runFrames(other, 1);
    other.scene().destroy(*other.scene().find("Level"));
    runFrames(other, 1);
    EXPECT_LT(ends, 400) << "a few frames release it, not the one it left in";
  }
  EXPECT_EQ(ends, 400);
}

}  // namespace
}  // namespace bd
