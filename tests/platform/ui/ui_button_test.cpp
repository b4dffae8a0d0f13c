// Buttons: hit testing (topmost wins, images block, icons belong to their button), press on
// release over the same button, binding operations by name, and the pointer still reaching the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/content/src/content_loader.h"
#include "platform/core/log.h"
#include "platform/ui/ui_fixtures.h"
#include "support/allocation_counter.h"

namespace bd {

// A target whose operations leave a mark: the order of calls shows in the value.
class UiProbe : public Behaviour {
  BD_COMPONENT(UiProbe)
 public:
  // Bindings look operations up by the names given here, so "UiProbe.Add" reaches Add(). The error
  // text checked further down also lists them as "Add, Times10", so adding or renaming an
  // operation changes that test.
  static void describe(Describer<UiProbe>& d) { d.op("Add", &UiProbe::Add).op("Times10", &UiProbe::Times10); }
  void Add() { value += 1; }
  void Times10() { value *= 10; }
  int value = 0;
};
BD_REGISTER(UiProbe)

namespace {

using testing::pointerAt;

// The UiFixture base is built before these members, so scene already exists when the target is
// created. The target stands outside the canvas and has no image: presses are observed through
// probe.value.
class UiButtons : public ::testing::Test, public testing::UiFixture {
 protected:
  GameObject& targetObject = scene.createObject("Target");
  UiProbe& probe = targetObject.addComponent<UiProbe>();

  // Puts a Button on a new image, whose rectangle takes the touches. Targets and operations are
  // parallel lists, entry i of one belonging to entry i of the other, so they grow together here.
  // An empty operations list gives a button with no bindings.
  Button& button(const std::string& name, Vec2 position, Vec2 size, std::vector<std::string> operations = {"UiProbe.Add"},
                 GameObject* parent = nullptr) {
    Button& b = image(name, position, size, parent).addComponent<Button>();
    for (const std::string& op : operations) {
      b.targets.emplace_back(&targetObject);
      b.operations.push_back(op);
    }
    return b;
  }
};

TEST_F(UiButtons, PressFiresOnReleaseOverTheButtonItWentDownOn) {
  button("Play", {0, 0}, {300, 200});
  struct Case {
    const char* what;
    Vec2 downAt, upAt;
    int presses;
  };
  // The button is 300 x 200 about the origin, so it spans -150..150 across and -100..100 up. (140,
  // -90) is still inside, x = 200 is outside, and (150, 100) is the very corner, which counts as
  // inside.
  const Case cases[] = {
      {"tap inside", {0, 0}, {140, -90}, 1},
      {"slid off before release", {0, 0}, {200, 0}, 0},
      {"went down outside, released inside", {0, 300}, {0, 0}, 0},
      {"edge pixel", {150, 100}, {150, 100}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe.value = 0;
    down(pointerAt(c.downAt));
    EXPECT_EQ(probe.value, 0) << "nothing fires on the way down";
    // The release carries no position of its own, so the move is fed first and given a frame to
    // take effect.
    engine.input().feedMove(0, pointerAt(c.upAt));
    runFrames(engine, 1);
    up();
    EXPECT_EQ(probe.value, c.presses);
  }
}

// A press resolves its bindings by name each time; when they all resolve it writes no text and
// makes no list, so a tap in play allocates nothing.
TEST_F(UiButtons, APressWhoseBindingsResolveAllocatesNothing) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  // Add, Times10, Add takes the value through 1, 10 and 11. The other orders of these three end at
  // 20 or 2, so the final value proves the order.
  Button& b = button("Play", {0, 0}, {300, 200}, {"UiProbe.Add", "UiProbe.Times10", "UiProbe.Add"});
  long allocations = 0;
  {
    testing::AllocationCounter counter;
    b.press();
    // The count is read before the expectations run, so whatever they allocate is not charged to
    // the press.
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(probe.value, 11) << "every binding ran, in order";
}

TEST_F(UiButtons, ThePointerStillReachesTheGameUnderAButton) {
  button("Start", {0, 0}, {1080, 1920});  // the start screen covers everything
  struct Steering {
    int touchDowns = 0, touchUps = 0;
    float steered = 0;
    void onDown(const Gesture& g) { ++touchDowns, steered += g.dx; }
    void onUp(const Gesture&) { ++touchUps; }
  } steering;
  engine.input().touchDown.add<&Steering::onDown>(&steering);
  engine.input().touchUp.add<&Steering::onUp>(&steering);
  down(pointerAt({0, 0}));
  EXPECT_TRUE(engine.input().pointerWentDown());
  engine.input().feedMove(40, pointerAt({40, 0}));
  runFrames(engine, 1);
  up();
  EXPECT_TRUE(engine.input().pointerWentUp());
  // touchDown is raised again while the pointer is held, so the number of calls has only a lower
  // bound. The sum of dx is exact: the 40 fed with the move must arrive once, however many calls
  // there are.
  EXPECT_GE(steering.touchDowns, 2);
  EXPECT_FLOAT_EQ(steering.steered, 40);
  EXPECT_EQ(steering.touchUps, 1);
  EXPECT_EQ(probe.value, 1) << "and the button pressed as well";
}

TEST_F(UiButtons, TheTopmostTouchTakerDecides) {
  button("Under", {0, 0}, {400, 400});
  button("Over", {100, 0}, {400, 400}, {"UiProbe.Times10"});
  // "Under" spans x -200..200 and "Over" -100..300, so 150 lies in both and -150 in the first
  // alone. The value starts at 1 because Times10 would leave a 0 unchanged and the press would go
  // unseen.
  probe.value = 1;
  tap(pointerAt({150, 0}));  // both under the pointer: the later sibling draws on top
  EXPECT_EQ(probe.value, 10);
  tap(pointerAt({-150, 0}));  // only the first
  EXPECT_EQ(probe.value, 11);
}

// The module keeps the canvases it found between frames: canvases that come, go, or change their
// order after it has run still decide which button a tap presses.
TEST_F(UiButtons, CanvasesThatComeGoOrReorderAfterTheFirstFramesStillCount) {
  button("Under", {0, 0}, {400, 400});
  // From 1 the taps give 2, 20, 21, 22, 220 and 221: a step of one means the first canvas took the
  // tap, a factor of ten means the popup did.
  probe.value = 1;
  tap(pointerAt({0, 0}));
  EXPECT_EQ(probe.value, 2) << "the first canvas";

  GameObject& popupObject = scene.createObject("Popup");
  Canvas& popup = popupObject.addComponent<Canvas>();
  popup.sortOrder = 1;
  GameObject& cover = scene.createObject("Cover", &popupObject.transform());
  cover.transform().setLocalPosition(Vec3(0));
  cover.addComponent<UiRect>().size = Vec3(400, 400, 0);
  cover.addComponent<Image>();
  Button& over = cover.addComponent<Button>();
  over.targets.emplace_back(&targetObject);
  over.operations.push_back("UiProbe.Times10");

  tap(pointerAt({0, 0}));
  EXPECT_EQ(probe.value, 20) << "a canvas added later, drawn on top";
  popup.sortOrder = -1;
  tap(pointerAt({0, 0}));
  EXPECT_EQ(probe.value, 21) << "the same canvas sorted below";
  // The order goes back to 1 before hiding, so the popup would win this tap if its inactive state
  // were ignored.
  popup.sortOrder = 1;
  popupObject.setActive(false);
  tap(pointerAt({0, 0}));
  EXPECT_EQ(probe.value, 22) << "a hidden canvas";
  popupObject.setActive(true);
  tap(pointerAt({0, 0}));
  EXPECT_EQ(probe.value, 220) << "shown again";
  scene.destroy(popupObject);
  runFrames(engine, 1);
  tap(pointerAt({0, 0}));
  EXPECT_EQ(probe.value, 221) << "a destroyed canvas";
}

// buttonAt() is asked directly, with no pointer events and no frames between the steps, so each
// change to the scene must show in the very next answer.
TEST_F(UiButtons, ImagesAboveBlockButtonsAndIconsBelongToTheirButton) {
  Button& play = button("Play", {0, 0}, {400, 400});
  image("Icon", {0, 0}, {100, 100}, &play.gameObject());
  EXPECT_EQ(buttonAt(scene, {0, 0}), &play) << "the icon's touch goes to its button";

  GameObject& glass = image("Glass", {0, 0}, {100, 100});
  glass.getComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(buttonAt(scene, {0, 0}), &play) << "an image that lets touches through";

  // The panel covers y 100..200, inside the button's -200..200. It therefore hides the button at
  // (0, 150) but not at (0, 0).
  GameObject& panel = image("Panel", {0, 150}, {100, 100});
  EXPECT_EQ(buttonAt(scene, {0, 150}), nullptr) << "a panel drawn over the button";
  EXPECT_EQ(buttonAt(scene, {0, 0}), &play) << "beside the panel";
  panel.setActive(false);
  EXPECT_EQ(buttonAt(scene, {0, 150}), &play) << "a hidden panel blocks nothing";

  play.interactable = false;
  EXPECT_EQ(buttonAt(scene, {0, 0}), nullptr);
  // Restored first, so that the next null answer can come only from the inactive object.
  play.interactable = true;
  play.gameObject().setActive(false);
  EXPECT_EQ(buttonAt(scene, {0, 0}), nullptr);
}

TEST_F(UiButtons, HitTestingFollowsRotationScaleAndTheWindow) {
  Button& bar = button("Bar", {200, 0}, {400, 40});
  bar.transform().setLocalEulerAngles({0, 0, 90});  // now 40 wide and 400 high
  // The turned bar spans x 180..220 and y -200..200. (350, 0) would be inside the unturned
  // rectangle, which reached from x = 0 to 400, so a test that ignored rotation would fail here.
  EXPECT_EQ(buttonAt(scene, {200, 150}), &bar);
  EXPECT_EQ(buttonAt(scene, {350, 0}), nullptr);
  bar.transform().setLocalScale({2, 1, 1});  // along its own length, now upright: 800 high
  EXPECT_EQ(buttonAt(scene, {200, 350}), &bar);
  EXPECT_EQ(buttonAt(scene, {200, 450}), nullptr);
  bar.transform().setLocalScale({1, 1, 1});

  // In a landscape window the reference canvas sits in the middle: the window's centre is the canvas centre.
  ui.setWindowSize({1920, 1080});
  bar.transform().setLocalEulerAngles({0, 0, 0});
  bar.transform().setLocalPosition({0, 0, 0});
  // Pointer units are those of a 1080-wide screen whatever the window's size, so (960, 540)
  // becomes (540, 303.75). pointerAt() cannot be used here because it assumes the portrait
  // window's half height of 960.
  const Vec2 windowCentre = Vec2(960, 540) * (1080.0f / 1920.0f);
  tap(windowCentre);
  EXPECT_EQ(probe.value, 1);
}

TEST_F(UiButtons, HeldFeedbackOnlyWhileOverTheButton) {
  Button& b = button("Play", {0, 0}, {300, 200});
  down(pointerAt({0, 0}));
  EXPECT_TRUE(b.held());
  EXPECT_EQ(ui.pressedButton(), &b);
  engine.input().feedMove(0, pointerAt({400, 0}));
  runFrames(engine, 1);
  // Sliding off clears held() without ending the press: coming back sets it again below with no
  // new touch.
  EXPECT_FALSE(b.held());
  engine.input().feedMove(0, pointerAt({0, 0}));
  runFrames(engine, 1);
  EXPECT_TRUE(b.held());
  up();
  EXPECT_FALSE(b.held());
  EXPECT_EQ(ui.pressedButton(), nullptr);
}

TEST_F(UiButtons, OperationsRunInOrderOnTheirTargets) {
  Button& b = button("Both", {0, 0}, {100, 100}, {"UiProbe.Add", "UiProbe.Times10"});
  EXPECT_TRUE(pressButton(b.gameObject()));
  EXPECT_EQ(probe.value, 10);
  // Both lists still have two entries, so the bindings stay paired. Starting from 0 the new order
  // gives 0 and then 1, where the old one gave 1 and then 10.
  b.operations = {"UiProbe.Times10", "UiProbe.Add"};
  probe.value = 0;
  EXPECT_TRUE(pressButton(b.gameObject()));
  EXPECT_EQ(probe.value, 1);

  b.interactable = false;
  EXPECT_FALSE(pressButton(b.gameObject()));
  EXPECT_FALSE(pressButton(targetObject)) << "no button there";
}

TEST_F(UiButtons, BadBindingsAreContentErrorsNamingButtonTargetAndOperation) {
  GameObject& bare = scene.createObject("Bare");
  struct Case {
    const char* operation;
    GameObject* target;
    std::vector<std::string> fragments;
  };
  const Case cases[] = {
      {"UiProbe.Fly", &targetObject, {"\"Bad\"", "\"UiProbe.Fly\"", "\"Target\"", "no operation \"Fly\"", "Add, Times10"}},
      {"Nothing.Add", &targetObject, {"\"Bad\"", "no component type \"Nothing\""}},
      {"UiProbe.Add", &bare, {"\"Bad\"", "\"Bare\" has no UiProbe"}},
      {"Add", &targetObject, {"\"Bad\"", "ComponentType.Operation"}},
      {"UiProbe.Add", nullptr, {"\"Bad\"", "no target"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // A valid Add comes first and the faulty binding second. If bindings were called while they
    // were being resolved, the value would already be 1 when the error is thrown.
    Button& b = button("Bad", {0, 0}, {100, 100}, {"UiProbe.Add"});
    b.targets.emplace_back(c.target);
    b.operations.push_back(c.operation);
    probe.value = 0;
    try {
      b.press();
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      for (const std::string& f : c.fragments) EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what() << " lacks " << f;
    }
    EXPECT_EQ(probe.value, 0) << "a button with a bad binding calls none of them";
    LogCapture log;
    // pressButton() returns true even though nothing could be called: the result says there was a
    // button to press, and the error goes to the log.
    EXPECT_TRUE(pressButton(b.gameObject()));
    EXPECT_TRUE(log.contains("Bad")) << "pressing it reports instead of throwing";
    scene.destroy(b.gameObject());
    runFrames(engine, 1);
  }
}

TEST_F(UiButtons, ValidationCoversEveryButtonUnderTheRootInactiveOnesToo) {
  GameObject& menu = element("Menu", {0, 0}, {500, 500});
  button("Good", {0, 0}, {10, 10}, {"UiProbe.Add"}, &menu);
  button("Hidden", {0, 0}, {10, 10}, {"UiProbe.Jump"}, &menu).gameObject().setActive(false);
  Button& extra = button("Extra", {0, 0}, {10, 10}, {}, &menu);
  extra.targets.emplace_back(&targetObject);  // a target with no operation
  // The result is one text covering the whole subtree, and it is empty when there is nothing to
  // report, as for the target object, which has no button under it.
  const std::string report = validateButtonBindings(menu);
  EXPECT_NE(report.find("\"Hidden\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"Extra\": 1 targets but 0 operations"), std::string::npos) << report;
  EXPECT_EQ(report.find("\"Good\""), std::string::npos) << report;
  EXPECT_EQ(validateButtonBindings(targetObject), "");
}

// Content names the operations and targets by path, as a scene file would.
TEST_F(UiButtons, BindsByNameFromAContentFile) {
  const auto root = std::filesystem::path(::testing::TempDir()) / "ui_button_content";
  std::filesystem::create_directories(root / "Prefabs");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the loader reads it.
  std::ofstream(root / "Prefabs" / "Menu.json") << R"({"template": {"name": "Menu", "components": [{"type": "Canvas"}],
    "children": [
      {"name": "Game", "components": [{"type": "UiProbe"}]},
      {"name": "Play", "position": [0, -400, 0], "components": [
        {"type": "UiRect", "size": [300, 120, 0]}, {"type": "Image", "color": "#30c050"},
        {"type": "Button", "targets": ["Game", "Game"], "operations": ["UiProbe.Add", "UiProbe.Times10"]}]}]}})";
  ContentResources content({root}, root);
  GameObject& menu = scene.instantiate(*content.loadTemplate("Prefabs/Menu"));
  EXPECT_EQ(validateButtonBindings(menu), "");
  tap(pointerAt({0, -400}));
  // The operations ran on the menu's own "Game" object, not on the fixture's probe: 0 + 1, then
  // times 10.
  EXPECT_EQ(menu.transform().find("Game")->gameObject().getComponent<UiProbe>()->value, 10);
}

}  // namespace
}  // namespace bd
