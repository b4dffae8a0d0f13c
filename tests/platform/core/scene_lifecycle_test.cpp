// Object lifecycle: hook order, activation, deferred destruction, finding, weak references and
// scene loads.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/core_fixtures.h"
#include "platform/core/log.h"

namespace bd {
namespace {

using testing::Journal;
using testing::Recorder;

// Drives a Scene through whole engine frames and checks what its objects went through, mainly by
// comparing a shared journal of hook names with the exact expected list. Recorder components
// append to the journal as their hooks run, and small behaviours declared inside a test act from
// within a hook where timing matters. Creating, enabling and disabling take effect inside the
// call, while starts, destruction and ordinary scene loads wait for a frame, so tests check both
// before and after runFrames. Weak references show when an object is really gone.
class SceneLifecycle : public ::testing::Test {
 protected:
  Journal journal;  // outlives the engine, whose shutdown still writes to it
  Engine engine;
  Scene& scene = engine.scene();

  // Root (two recorders) with an active child and an inactive child.
  Template family() {
    // Four recorders in all, three of them on active objects; the counts expected in the tests
    // below come from this.
    Template t;
    t.path = "Tests/Family";
    t.root = testing::node("Root", {testing::node("Kid"), testing::node("Shy")});
    t.root.components = {testing::recorderSpec(&journal, "root1"), testing::recorderSpec(&journal, "root2")};
    t.root.children[0].components = {testing::recorderSpec(&journal, "kid")};
    t.root.children[1].components = {testing::recorderSpec(&journal, "shy")};
    // Keeps every hook of Shy's recorder back until a test activates the object.
    t.root.children[1].active = false;
    return t;
  }
};

TEST_F(SceneLifecycle, HooksRunInOrderFromInstantiateToDestroy) {
  const Template t = family();
  GameObject& root = scene.instantiate(t, Vec3(0), identityQuat());
  // During the call: create and enable per component, parents before children; inactive objects wait.
  EXPECT_EQ(journal, (Journal{"root1.create", "root1.enable", "root2.create", "root2.enable", "kid.create", "kid.enable"}));

  // The journal is never cleared; mark holds its length so that each stage compares only the
  // entries added since.
  size_t mark = journal.size();
  runFrames(engine, 1);
  EXPECT_EQ(testing::since(journal, mark), (Journal{"root1.start", "root2.start", "kid.start"}));

  mark = journal.size();
  root.setActive(false);
  EXPECT_EQ(testing::since(journal, mark), (Journal{"root1.disable", "root2.disable", "kid.disable"}));

  mark = journal.size();
  // Activating again enables but does not create again, and the frame run further down adds no
  // second start.
  root.setActive(true);
  EXPECT_EQ(testing::since(journal, mark), (Journal{"root1.enable", "root2.enable", "kid.enable"}));

  mark = journal.size();
  scene.destroy(root);
  EXPECT_EQ(journal.size(), mark) << "destruction waits for the end of the frame";
  runFrames(engine, 1);
  // Children go first; each component is disabled before anything on its object is destroyed;
  // the never-activated child gets nothing.
  EXPECT_EQ(testing::since(journal, mark),
            (Journal{"kid.disable", "kid.destroy", "root1.disable", "root2.disable", "root1.destroy", "root2.destroy"}));
}

TEST_F(SceneLifecycle, InactiveObjectsGetNoUpdatesAndStartWhenFirstActive) {
  const Template t = family();
  GameObject& root = scene.instantiate(t);
  // Looking up a child through its parent's transform reaches inactive objects too, unlike
  // scene.find, which skips them.
  GameObject& shy = root.transform().find("Shy")->gameObject();
  auto* shyRecorder = shy.getComponent<Recorder>();
  runFrames(engine, 3);
  EXPECT_EQ(shyRecorder->updates, 0);
  EXPECT_EQ(root.getComponent<Recorder>()->updates, 3) << "onStart and the first update share frame 1";

  const size_t mark = journal.size();
  // The first activation runs create and enable inside the call; start still waits for the next
  // frame.
  shy.setActive(true);
  EXPECT_EQ(testing::since(journal, mark), (Journal{"shy.create", "shy.enable"}));
  runFrames(engine, 1);
  // The update in this frame is counted but not journalled, since journalUpdates was not set on
  // this recorder.
  EXPECT_EQ(testing::since(journal, mark), (Journal{"shy.create", "shy.enable", "shy.start"}));
  EXPECT_EQ(shyRecorder->updates, 1);
}

TEST_F(SceneLifecycle, DisabledBehaviourGetsNoUpdateAndStartsWhenEnabled) {
  GameObject& o = scene.createObject("O");
  auto& r = o.addComponent<Recorder>(&journal, "r");
  // The object is active, so addComponent has already run create and enable; disabling now comes
  // before the first start and holds it back.
  r.setEnabled(false);
  runFrames(engine, 2);
  EXPECT_EQ(journal, (Journal{"r.create", "r.enable", "r.disable"}));
  EXPECT_EQ(r.updates, 0);
  r.setEnabled(true);
  // The start and the first update share a frame, so two frames give two updates.
  runFrames(engine, 2);
  EXPECT_EQ(journal, (Journal{"r.create", "r.enable", "r.disable", "r.enable", "r.start"}));
  EXPECT_EQ(r.updates, 2);
}

// A child's hooks see the whole instance already active, so they can look around it.
TEST_F(SceneLifecycle, WholeInstanceIsActiveBeforeItsFirstHook) {
  struct Looker : Behaviour {
    size_t kidsSeen = 0;
    bool kidFound = false;
    void onCreate() override {
      kidsSeen = gameObject().getComponentsInChildren<Recorder>().size();
      kidFound = scene().find("Kid") != nullptr;
    }
  };
  Template t = family();
  // Put first on the root so that its onCreate is the first hook of the whole instance, before any
  // recorder has been created.
  t.root.components.insert(t.root.components.begin(),
                           ComponentSpec{"Looker", [] { return std::make_unique<Looker>(); }, nullptr});
  GameObject& root = scene.instantiate(t);
  const auto* looker = root.getComponent<Looker>();
  EXPECT_EQ(looker->kidsSeen, 3u) << "two on the root and the active child's";
  EXPECT_TRUE(looker->kidFound);
}

TEST_F(SceneLifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  struct Destroyer : Behaviour {
    GameObject* victim = nullptr;
    bool foundAfterDestroy = false;
    void onUpdate() override {
      if (!victim) return;
      scene().destroy(*victim);
      scene().destroy(*victim);  // a second request is harmless
      foundAfterDestroy = scene().find("Victim") != nullptr;
      // Cleared because the object is gone after this frame and the next update must not use the
      // pointer.
      victim = nullptr;
    }
  };
  // Made before the victim so that it updates first; the victim's update in the same frame then
  // shows that a destroy request does not cut the frame short.
  auto& d = scene.createObject("D").addComponent<Destroyer>();
  GameObject& victim = scene.createObject("Victim");
  auto& r = victim.addComponent<Recorder>(&journal, "v");
  r.journalUpdates = true;
  // References to the component, the object and its transform must all read null once the object
  // is destroyed.
  Ref<Recorder> ref(&r);
  Ref<GameObject> objectRef(&victim);
  Ref<Transform> transformRef(&victim.transform());
  // The first frame has no victim set and gives v.start and the first v.update.
  runFrames(engine, 1);
  d.victim = &victim;
  // The request, the second v.update and the destruction fall in the first of these frames; the
  // second frame must add nothing.
  runFrames(engine, 2);
  EXPECT_TRUE(d.foundAfterDestroy) << "still found in the frame of the request";
  EXPECT_EQ(scene.find("Victim"), nullptr);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(transformRef);
  // Using a reference to a gone object throws instead of reaching freed memory.
  EXPECT_THROW(ref->updates++, MissingReference);
  // Updated in the frame of the request (it comes after the destroyer), then gone.
  EXPECT_EQ(journal, (Journal{"v.create", "v.enable", "v.start", "v.update", "v.update", "v.disable", "v.destroy"}));
}

TEST_F(SceneLifecycle, RefsCompareByWhatTheyReachSoAGoneObjectEqualsNull) {
  GameObject& a = scene.createObject("A");
  GameObject& b = scene.createObject("B");
  Ref<GameObject> refA(&a), againA(&a), refB(&b), none;
  EXPECT_TRUE(refA == againA);
  EXPECT_FALSE(refA == refB);
  EXPECT_FALSE(refA == none);
  // The two references differed while both objects lived; destroying both shows that the
  // comparison looks at what is reachable now, not at the stored address.
  scene.destroy(a);
  scene.destroy(b);
  runFrames(engine, 1);
  EXPECT_TRUE(refA == none) << "a reference to a destroyed object reads null";
  EXPECT_TRUE(refA == refB) << "two gone objects both read null";
  EXPECT_TRUE(refA == static_cast<GameObject*>(nullptr));
}

TEST_F(SceneLifecycle, DelayedDestroyWaitsForGameTime) {
  GameObject& o = scene.createObject("Later");
  Ref<GameObject> ref(&o);
  scene.destroy(o, 0.5f);
  // Frames are 1/60 s here, so 29 of them make about 0.483 s and the 30th reaches 0.5 s.
  runFrames(engine, 29);
  EXPECT_TRUE(ref);
  runFrames(engine, 1);
  EXPECT_FALSE(ref) << "gone at the end of the frame at which 0.5 s have passed";

  GameObject& slow = scene.createObject("Slow");
  Ref<GameObject> slowRef(&slow);
  // At half speed a frame adds 1/120 s of game time, so the same 0.5 s takes 60 frames.
  engine.clock().setTimeScale(0.5f);
  scene.destroy(slow, 0.5f);
  runFrames(engine, 59);
  EXPECT_TRUE(slowRef) << "the delay is in scaled game time";
  runFrames(engine, 1);
  EXPECT_FALSE(slowRef);
}

TEST_F(SceneLifecycle, DestroyingAParentTakesItsChildren) {
  const Template t = family();
  GameObject& root = scene.instantiate(t);
  Ref<GameObject> kid(&root.transform().find("Kid")->gameObject());
  Ref<GameObject> shy(&root.transform().find("Shy")->gameObject());
  // A child destroyed with a delay goes with its parent and its own request is then harmless.
  scene.destroy(*kid, 1.0f);
  scene.destroy(root);
  runFrames(engine, 1);
  EXPECT_FALSE(kid);
  EXPECT_FALSE(shy);
  EXPECT_EQ(scene.objectCount(), 0u);
  // Runs past the child's own delay of 1 s, 60 frames, so that its leftover request comes due with
  // the child already gone.
  runFrames(engine, 70);
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(SceneLifecycle, FindingSeesActiveObjectsOnly) {
  GameObject& a = scene.createObject("Same");
  a.setTag("Gold");
  a.addComponent<Recorder>(&journal, "a");
  GameObject& b = scene.createObject("Same");
  b.setTag("Gold");
  auto& rb = b.addComponent<Recorder>(&journal, "b");
  GameObject& parent = scene.createObject("Parent");
  GameObject& hidden = scene.createObject("Hidden", &parent.transform());
  hidden.setTag("Gold");
  // Only the parent's flag is cleared; Hidden keeps its own and is inactive just through the
  // parent.
  parent.setActive(false);

  EXPECT_EQ(scene.find("Same"), &a) << "first in creation order";
  EXPECT_EQ(scene.find("Hidden"), nullptr) << "inactive through its parent";
  EXPECT_EQ(scene.findGameObjectsWithTag("Gold"), (std::vector<GameObject*>{&a, &b}));
  // With the first match inactive, each search moves on to the next one in creation order.
  a.setActive(false);
  EXPECT_EQ(scene.find("Same"), &b);
  EXPECT_EQ(scene.findObjectOfType<Recorder>(), &rb);
  EXPECT_EQ(scene.findGameObjectsWithTag("Gold"), (std::vector<GameObject*>{&b}));
  // Hidden's own flag was never cleared, so activating the parent is enough to make it findable
  // again.
  parent.setActive(true);
  EXPECT_EQ(scene.find("Hidden"), &hidden);
}

TEST_F(SceneLifecycle, ComponentsInChildrenSkipInactiveBranchesUnlessAsked) {
  const Template t = family();
  GameObject& root = scene.instantiate(t);
  EXPECT_EQ(root.getComponentsInChildren<Recorder>().size(), 3u);
  // Passing true takes in inactive branches and so adds Shy's recorder to the three active ones.
  EXPECT_EQ(root.getComponentsInChildren<Recorder>(true).size(), 4u);
  std::vector<Recorder*> own;
  // Fills the list from this object alone; the children's recorders are left out.
  root.getComponents<Recorder>(own);
  EXPECT_EQ(own.size(), 2u);
}

TEST_F(SceneLifecycle, OnlyBehavioursAreFoundAsBehavioursStartedAndUpdated) {
  // A component that is not a Behaviour: it gets onEnable, but must not turn up in searches for
  // behaviours.
  struct Plain : Component {
    int enables = 0;
    void onEnable() override { ++enables; }
  };
  struct Ticker : Behaviour {
    int starts = 0, updates = 0;
    void onStart() override { ++starts; }
    void onUpdate() override { ++updates; }
  };
  GameObject& o = scene.createObject("Mixed");
  auto& plain = o.addComponent<Plain>();
  auto& ticker = o.addComponent<Ticker>();
  GameObject& kid = scene.createObject("Kid", &o.transform());
  kid.addComponent<Plain>();
  auto& kidTicker = kid.addComponent<Ticker>();
  runFrames(engine, 2);
  // The parent's ticker comes before the child's, and both Plain components are skipped.
  EXPECT_EQ(o.getComponentsInChildren<Behaviour>(), (std::vector<Behaviour*>{&ticker, &kidTicker}));
  EXPECT_EQ(o.getComponent<Behaviour>(), &ticker);
  EXPECT_EQ(plain.asBehaviour(), nullptr);
  EXPECT_EQ(ticker.asBehaviour(), &ticker);
  EXPECT_EQ(plain.enables, 1);
  EXPECT_EQ(ticker.starts, 1);
  EXPECT_EQ(ticker.updates, 2);
  // Disabling touches this one component; the ticker on the child goes on to its third update.
  ticker.setEnabled(false);
  runFrames(engine, 1);
  EXPECT_EQ(ticker.updates, 2) << "a disabled behaviour is not updated";
  EXPECT_EQ(kidTicker.updates, 3);
}

TEST_F(SceneLifecycle, ThrowingHookIsReportedAndTheFrameGoesOn) {
  struct Thrower : Behaviour {
    void onUpdate() override { throw std::runtime_error("bad gold count"); }
  };
  scene.createObject("Bad").addComponent<Thrower>();
  // Made after the thrower, so its update comes later in the frame and would be lost if the
  // exception ended the frame.
  auto& after = scene.createObject("Good").addComponent<Recorder>(&journal, "good");
  LogCapture log;
  runFrames(engine, 2);
  EXPECT_EQ(after.updates, 2);
  // One line for each of the two frames: a behaviour that threw is still updated in the next
  // frame.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.contains("'Bad'"));
  EXPECT_TRUE(log.contains("onUpdate"));
  EXPECT_TRUE(log.contains("bad gold count"));
}

TEST_F(SceneLifecycle, SceneLoadAtTheEndOfTheFrameKeepsPersistentObjects) {
  std::vector<int> loads;
  // Each load leaves an object named after its index, so finding Scene0 or Scene1 tells which
  // scene is in place.
  engine.setSceneLoader([&](Engine& e, int index) {
    loads.push_back(index);
    e.scene().createObject("Scene" + std::to_string(index));
  });
  // Runs the loader inside the call, whereas loadScene below waits for the end of the frame.
  engine.loadSceneNow(0);
  GameObject& keeper = scene.createObject("Keeper");
  GameObject& keeperChild = scene.createObject("KeeperChild", &keeper.transform());
  GameObject& holder = scene.createObject("Holder");
  GameObject& child = scene.createObject("Borrowed", &holder.transform());
  child.addComponent<Recorder>(&journal, "borrowed");
  scene.keepAcrossSceneLoads(child);  // taken out of its parent to survive
  // Its child is not marked but stays with it, as KeeperChild shows after the load.
  scene.keepAcrossSceneLoads(keeper);
  Ref<GameObject> holderRef(&holder);
  GameObject& later = scene.createObject("Later");
  scene.keepAcrossSceneLoads(later);
  Ref<GameObject> laterRef(&later);
  // Due after 30 frames: the load comes at the end of the first, and the 30 frames run after it
  // take the total past the delay.
  scene.destroy(later, 0.5f);

  engine.loadScene(1);
  EXPECT_NE(scene.find("Scene0"), nullptr) << "the old scene lasts until the end of the frame";
  runFrames(engine, 1);
  EXPECT_EQ(loads, (std::vector<int>{0, 1}));
  EXPECT_EQ(engine.sceneIndex(), 1);
  EXPECT_EQ(scene.find("Scene0"), nullptr);
  EXPECT_NE(scene.find("Scene1"), nullptr);
  // Holder was not kept, and goes even though the child taken from it stays.
  EXPECT_FALSE(holderRef);
  EXPECT_EQ(scene.find("Keeper"), &keeper);
  EXPECT_EQ(scene.find("KeeperChild"), &keeperChild);
  EXPECT_EQ(scene.find("Borrowed"), &child);
  EXPECT_EQ(child.transform().parent(), nullptr);
  EXPECT_TRUE(laterRef) << "a pending delayed destroy survives the load";
  runFrames(engine, 30);
  EXPECT_FALSE(laterRef);
}

TEST_F(SceneLifecycle, ObjectMadeDuringAnUpdateStartsOnTheNextFrame) {
  struct Spawner : Behaviour {
    Journal* journal = nullptr;
    void onUpdate() override {
      // The new recorder writes late.create at once, so the journal is no longer empty and later
      // updates add no second one.
      if (journal->empty()) gameObject().addComponent<Recorder>(journal, "late").journalUpdates = true;
    }
  };
  scene.createObject("S").addComponent<Spawner>().journal = &journal;
  runFrames(engine, 1);
  // Create and enable ran inside addComponent, but the start step of this frame was already over.
  EXPECT_EQ(journal, (Journal{"late.create", "late.enable"}));
  runFrames(engine, 1);
  EXPECT_EQ(journal, (Journal{"late.create", "late.enable", "late.start", "late.update"}));
}

// Every step of one frame, in order: input, facility frame update, physics steps, starts, updates,
// sequences, tweens, destruction and the scene load.
TEST_F(SceneLifecycle, OneFrameRunsItsStepsInOrder) {
  struct Facility : Module {
    Journal* journal;
    explicit Facility(Journal* j) : journal(j) {}
    void frameUpdate(Engine&) override { journal->push_back("facility"); }
    void fixedStep(Engine&, float) override { journal->push_back("physics"); }
    void sceneClearing(Engine&) override { journal->push_back("clearing"); }
  };
  struct Actor : Behaviour {
    Journal* journal = nullptr;
    void onTouch(const Gesture&) { journal->push_back("input"); }
    void onStart() override { journal->push_back("start"); }
    void onUpdate() override { journal->push_back("update"); }
    void onDestroy() override {
      journal->push_back("destroy");
      // The input's event holds a pointer to this actor, so the subscription has to go before the
      // actor does.
      engine().input().touchDown.remove<&Actor::onTouch>(this);
    }
  };
  engine.addModule<Facility>(&journal);
  engine.setSceneLoader([this](Engine&, int) { journal.push_back("load"); });
  Actor& actor = scene.createObject("Actor").addComponent<Actor>();
  actor.journal = &journal;
  engine.input().touchDown.add<&Actor::onTouch>(&actor);
  // The journal comes in as a parameter because a coroutine copies its parameters into its frame,
  // while a lambda's captures stay in the lambda object.
  auto seq = [](Journal* j) -> Sequence {
    co_await nextFrame();
    j->push_back("sequence");
  };
  actor.startSequence(seq(&journal));
  // A tween of zero duration finishes in the first frame it runs, so its completion falls into
  // this one frame.
  engine.tweens().moveLocal(actor.transform(), Vec3(1), 0.0f).onComplete([this] { journal.push_back("tween"); });
  engine.input().feedDown({0, 0});
  // Requested before the frame, yet the actor still gets its touch, start, update, sequence and
  // tween, because destruction is a late step.
  scene.destroy(actor.gameObject());
  engine.loadScene(1);
  engine.runFrame(0.021f);  // one physics step of 0.02 s
  EXPECT_EQ(journal, (Journal{"input", "facility", "physics", "start", "update", "sequence", "tween", "destroy", "clearing", "load"}));
}

}  // namespace
}  // namespace bd
