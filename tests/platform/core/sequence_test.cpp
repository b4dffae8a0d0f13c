// Timed sequences: when they resume, who owns them and what ends them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/core_fixtures.h"
#include "platform/core/log.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

// Writes the frame number at every step it reaches.
struct Stepper : Behaviour {
  // The count is 0 before the first frame has run, so a step marked during the first frame is
  // written as 1.
  std::vector<int64_t> steps;
  void mark() { steps.push_back(engine().clock().frameCount()); }
};

// Suspends before its first mark, so starting it writes nothing; with 0 seconds it then marks once
// per frame, times times.
Sequence waitThenMark(Stepper* s, float seconds, int times) {
  for (int i = 0; i < times; ++i) {
    co_await wait(seconds);
    s->mark();
  }
}

// The first mark comes before any wait and is therefore written inside startSequence.
Sequence frameThenMark(Stepper* s) {
  s->mark();
  co_await nextFrame();
  s->mark();
  co_await nextFrame();
  s->mark();
}

class SequenceTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& object = scene.createObject("Owner");
  Stepper& stepper = object.addComponent<Stepper>();
};

TEST_F(SequenceTest, ZeroSecondWaitResumesOnTheNextFrame) {
  // Two frames go by first, so the first possible resume is in frame 3.
  runFrames(engine, 2);
  stepper.startSequence(waitThenMark(&stepper, 0.0f, 3));
  EXPECT_TRUE(stepper.steps.empty()) << "runs up to its first wait at once";
  runFrames(engine, 3);
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{3, 4, 5}));
}

TEST_F(SequenceTest, NextFrameResumesOncePerFrame) {
  stepper.startSequence(frameThenMark(&stepper));
  runFrames(engine, 5);
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(engine.sequences().running(), 0u);
}

// Started from an update, a sequence runs there up to its first wait and suspends inside the
// update; the frame's own resume step, later in that frame, does not resume it.
TEST_F(SequenceTest, StartedInsideAnUpdateItSuspendsThereAndResumesNextFrame) {
  // inUpdate is true only while onUpdate is on the stack, so the flags saved by run tell whether a
  // step ran inside the update or in the later resume step.
  struct Starter : Behaviour {
    Stepper* stepper = nullptr;
    bool inUpdate = false;
    std::vector<bool> markedInUpdate;
    int64_t startFrame = -1;
    void onUpdate() override {
      inUpdate = true;
      // startFrame stays negative until the sequence is started, which limits it to one start, in
      // frame 3.
      if (startFrame < 0 && engine().clock().frameCount() == 3) {
        startFrame = engine().clock().frameCount();
        startSequence(run());
      }
      inUpdate = false;
    }
    Sequence run() {
      markedInUpdate.push_back(inUpdate);
      stepper->mark();
      co_await nextFrame();
      markedInUpdate.push_back(inUpdate);
      stepper->mark();
      co_await wait(0.1f);
      stepper->mark();
    }
  };
  Starter& starter = scene.createObject("Starter").addComponent<Starter>();
  starter.stepper = &stepper;
  runFrames(engine, 12);
  ASSERT_EQ(starter.startFrame, 3);
  // Marked in frame 3 at the start and in frame 4 after nextFrame; 0.1 s is six frames of 1/60 s,
  // hence 10.
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{3, 4, 10}));
  EXPECT_EQ(starter.markedInUpdate, (std::vector<bool>{true, false}));
  EXPECT_EQ(engine.sequences().running(), 0u);
}

TEST_F(SequenceTest, SecondsAreGameTime) {
  stepper.startSequence(waitThenMark(&stepper, 0.5f, 2));
  runFrames(engine, 29);
  EXPECT_TRUE(stepper.steps.empty());
  runFrames(engine, 1);
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{30}));
  engine.clock().setTimeScale(0.5f);
  // The second wait begins in frame 30; at half speed its 0.5 s takes 60 frames, so it ends in
  // frame 90.
  runFrames(engine, 60);
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{30, 90}));
}

TEST_F(SequenceTest, UntilChecksOncePerFrameFromTheNext) {
  int checks = 0;
  bool open = false;
  auto gate = [](Stepper* s, int* checks, bool* open) -> Sequence {
    co_await until([checks, open] {
      ++*checks;
      return *open;
    });
    s->mark();
  };
  stepper.startSequence(gate(&stepper, &checks, &open));
  runFrames(engine, 3);
  // Starting the sequence makes no check, so three frames give exactly three.
  EXPECT_EQ(checks, 3);
  open = true;
  runFrames(engine, 2);
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{4}));
  // The check in frame 4 succeeds and ends the wait; the fifth frame makes none.
  EXPECT_EQ(checks, 4);
}

// Each way a sequence can be ended early, applied while two of them are waiting.
TEST(SequenceEnding, EndsSilentlyWithItsOwnerButNotWhenDisabled) {
  // Each case gets an engine of its own, since ending a sequence may destroy or deactivate the
  // owner.
  struct Rig {
    Engine engine;
    GameObject& object = engine.scene().createObject("Owner");
    Stepper& stepper = object.addComponent<Stepper>();
  };
  struct Case {
    const char* what;
    void (*end)(Rig&);
    bool ends;
  };
  const Case cases[] = {
      {"owner destroyed", [](Rig& r) { r.engine.scene().destroy(r.object); }, true},
      {"object deactivated", [](Rig& r) { r.object.setActive(false); }, true},
      {"parent deactivated",
       [](Rig& r) {
         GameObject& p = r.engine.scene().createObject("Parent");
         // The owner's own active flag stays set; it becomes inactive only through the new parent.
         r.object.transform().setParent(&p.transform());
         p.setActive(false);
       },
       true},
      {"stop all", [](Rig& r) { r.stepper.stopAllSequences(); }, true},
      {"behaviour disabled", [](Rig& r) { r.stepper.setEnabled(false); }, false},
  };
  // The counter is passed as a parameter, which the coroutine frame keeps, instead of being
  // captured by the lambda.
  auto twoSteps = [](int* reached) -> Sequence {
    co_await wait(0.1f);
    ++*reached;
    co_await nextFrame();
    ++*reached;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    int reached = 0;
    rig.stepper.startSequence(twoSteps(&reached));
    rig.stepper.startSequence(twoSteps(&reached));
    // After one frame both sequences are still in their 0.1 s wait, which takes six.
    runFrames(rig.engine, 1);
    LogCapture log;
    c.end(rig);
    runFrames(rig.engine, 20);
    // Each sequence counts two steps, so two that survive give 4.
    EXPECT_EQ(reached, c.ends ? 0 : 4);
    EXPECT_EQ(rig.engine.sequences().running(), 0u);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(SequenceTest, ReactivatingDoesNotRevive) {
  stepper.startSequence(waitThenMark(&stepper, 0.1f, 1));
  // Deactivating ends the sequence inside the call: no frame runs before the object is active
  // again, yet nothing resumes.
  object.setActive(false);
  object.setActive(true);
  runFrames(engine, 20);
  EXPECT_TRUE(stepper.steps.empty());
  // A new one runs.
  stepper.startSequence(waitThenMark(&stepper, 0.0f, 1));
  runFrames(engine, 1);
  EXPECT_EQ(stepper.steps.size(), 1u);
}

TEST_F(SequenceTest, StartingOnAnInactiveObjectIsRefusedWithALine) {
  object.setActive(false);
  LogCapture log;
  int reached = 0;
  auto body = [](int* reached) -> Sequence {
    // Comes before any wait, so it would count if the body ran at all; calling the coroutine only
    // creates it, and startSequence refuses to run it.
    ++*reached;
    co_return;
  };
  stepper.startSequence(body(&reached));
  EXPECT_EQ(reached, 0);
  EXPECT_TRUE(log.contains("'Owner'"));
}

TEST_F(SequenceTest, SequenceMayStopItselfOrStartAnother) {
  auto stopper = [](Stepper* s) -> Sequence {
    co_await nextFrame();
    s->mark();
    s->startSequence(waitThenMark(s, 0.0f, 1));  // started during step 5: first resumes next frame
    s->stopAllSequences();                      // ends itself and the one just started
    // Stopping does not cut off the running step: the sequence goes on to this wait and is never
    // resumed, so the mark below is not reached.
    co_await nextFrame();
    s->mark();
  };
  stepper.startSequence(stopper(&stepper));
  runFrames(engine, 5);
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{1}));
  EXPECT_EQ(engine.sequences().running(), 0u);
}

// Sequences start and end all through a level; their frames are kept blocks, so starting, running
// and ending them, several at once, allocates nothing.
TEST_F(SequenceTest, StartingAndEndingSequencesAllocatesNothing) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  // Room for the 3 * 8 * 2 = 48 marks, so that growth of this vector is not counted as an
  // allocation by the sequences.
  stepper.steps.reserve(64);
  runFrames(engine, 1);
  long allocations = 0;
  {
    testing::AllocationCounter counter;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 8; ++i) stepper.startSequence(waitThenMark(&stepper, 0.0f, 2));
      // Two zero-second waits end in the second frame, so each round starts with none left over
      // from the one before.
      runFrames(engine, 3);
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(stepper.steps.size(), 48u) << "every sequence ran to its end";
  EXPECT_EQ(engine.sequences().running(), 0u);
}

TEST_F(SequenceTest, FailuresAreReportedAndOthersGoOn) {
  auto throwsInBody = []() -> Sequence {
    // Waits first so that the exception is thrown when the frame resumes the sequence, not inside
    // startSequence.
    co_await nextFrame();
    throw std::runtime_error("no tiles left");
  };
  auto throwsInCondition = []() -> Sequence {
    // Throws from the condition at its first check, while the sequence itself is suspended.
    co_await until([]() -> bool { throw std::runtime_error("gauge missing"); });
  };
  LogCapture log;
  stepper.startSequence(throwsInBody());
  stepper.startSequence(throwsInCondition());
  stepper.startSequence(waitThenMark(&stepper, 0.0f, 2));
  runFrames(engine, 3);
  // Started after both failing sequences and still resumed in frames 1 and 2.
  EXPECT_EQ(stepper.steps, (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(log.contains("no tiles left"));
  EXPECT_TRUE(log.contains("gauge missing"));
  // A sequence that failed is dropped like a finished one.
  EXPECT_EQ(engine.sequences().running(), 0u);
}

}  // namespace
}  // namespace bd
