// Callbacks and sequences bound to an object's lifetime: a tween completion with an owner, a
// service callback made with whileAlive, a sequence that ends with a second object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core_fixtures.h"

namespace bd {
namespace {

class Listener : public Behaviour {
 public:
  void heard(const std::string& what) { got.push_back(what); }
  std::vector<std::string> got;
};

class LifetimeTest : public ::testing::Test {
 protected:
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(0.1f);
  }
  Engine engine;
  Scene& scene = engine.scene();
  Transform& mover = scene.createObject("Mover").transform();
  Listener& owner = scene.createObject("Owner").addComponent<Listener>();
  Listener& runner = scene.createObject("Runner").addComponent<Listener>();
};

// The owner going midway, just before the end or not at all: the completion runs only
// while it is there; the tween itself still runs to its end.
TEST_F(LifetimeTest, ATweenCompletionWithAnOwnerRunsOnlyWhileTheOwnerLives) {
  struct Case {
    const char* what;
    int destroyAfterFrames;  // -1: never
    bool called;
  };
  for (const Case c : {Case{"owner kept", -1, true}, Case{"owner gone midway", 2, false}, Case{"owner gone the frame before the end", 4, false}}) {
    Listener& o = scene.createObject(c.what).addComponent<Listener>();
    int calls = 0;
    mover.setPosition(Vec3(0.0f));
    engine.tweens().move(mover, {5, 0, 0}, 0.5f).ease(Ease::Linear).onComplete(o, [&] { ++calls; });
    for (int f = 1; f <= 8; ++f) {
      if (f == c.destroyAfterFrames) scene.destroy(o.gameObject());
      frames(1);
    }
    EXPECT_EQ(calls, c.called ? 1 : 0) << c.what;
    EXPECT_FLOAT_EQ(mover.position().x, 5.0f) << c.what;
  }
}

TEST_F(LifetimeTest, WhileAliveCallsAMemberOrALambdaUntilTheOwnerIsGone) {
  int lambdaCalls = 0;
  auto member = whileAlive(owner, &Listener::heard);
  auto lambda = whileAlive(owner, [&lambdaCalls](int n) { lambdaCalls += n; });
  member(std::string("member"));
  lambda(1);
  EXPECT_EQ(owner.got, std::vector<std::string>{"member"});
  EXPECT_EQ(lambdaCalls, 1);
  scene.destroy(owner.gameObject());
  frames(1);
  member(std::string("late"));  // would write into a destroyed object were it not bound
  lambda(2);
  EXPECT_EQ(lambdaCalls, 1);
}

Sequence heardAfter(Listener& runner, Listener& subject, float seconds) {
  co_await endsWith(subject);
  co_await wait(seconds);
  runner.heard("resumed");
}

TEST_F(LifetimeTest, ASequenceBoundToASecondObjectEndsWithEitherOne) {
  Listener& subject = scene.createObject("Subject").addComponent<Listener>();
  runner.startSequence(heardAfter(runner, subject, 0.3f));
  runner.startSequence(heardAfter(runner, owner, 0.3f));
  EXPECT_EQ(engine.sequences().running(), 2u) << "endsWith goes straight on to the wait";
  scene.destroy(subject.gameObject());
  frames(5);
  EXPECT_EQ(runner.got, std::vector<std::string>{"resumed"}) << "only the one whose second object stayed";
  EXPECT_EQ(engine.sequences().running(), 0u);
}

}  // namespace
}  // namespace bd
