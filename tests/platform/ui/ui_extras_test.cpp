// The scene-side screen helpers: a control shown a while after its screen appears, and a label that
// starts out with a stored number.
#include <gtest/gtest.h>

#include "platform/bindings/headless/driver.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/services/store.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extras.h"

namespace bd {
namespace {

// Each member's initialiser uses the ones above it, so their order matters. The constructor body
// then hides both controls before any frame runs, so the delay has not begun when a test starts.
// The behaviour sits on "Claim" and reveals its sibling "Next".
class ActivateAfterDelayTest : public ::testing::Test {
 protected:
  ActivateAfterDelayTest() {
    engine.setStore(makeMemoryStore());
    claim.setActive(false);
    next.setActive(false);
    shower.target = &next;
    shower.delay = 1.5f;
  }
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& screen = scene.createObject("WinScreen");
  GameObject& claim = scene.createObject("Claim", &screen.transform());
  GameObject& next = scene.createObject("Next", &screen.transform());
  ActivateAfterDelay& shower = claim.addComponent<ActivateAfterDelay>();
};

TEST_F(ActivateAfterDelayTest, ShowsTheTargetOnlyOnceTheDelayHasPassed) {
  runFrames(engine, 10);
  EXPECT_FALSE(next.activeSelf()) << "nothing happens while the object is out of view";

  claim.setActive(true);
  // 1.4 s is just short of the 1.5 s delay, and the further 0.2 s brings the total to 1.6.
  runSeconds(engine, 1.4f);
  EXPECT_FALSE(next.activeSelf());
  runSeconds(engine, 0.2f);
  EXPECT_TRUE(next.activeSelf());
}

TEST_F(ActivateAfterDelayTest, LeavingViewCancelsAndComingBackWaitsAgain) {
  struct Case {
    const char* what;
    std::function<void()> hide, show;
  };
  const Case cases[] = {
      {"the object itself", [&] { claim.setActive(false); }, [&] { claim.setActive(true); }},
      {"the screen above it", [&] { screen.setActive(false); }, [&] { screen.setActive(true); }},
      {"the behaviour switched off", [&] { shower.setEnabled(false); }, [&] { shower.setEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    next.setActive(false);
    claim.setActive(true);
    runSeconds(engine, 1.0f);
    c.hide();
    // One second in view plus one hidden makes 2.0, more than the delay, so a countdown that kept
    // running while hidden would have shown the target by now.
    runSeconds(engine, 1.0f);
    EXPECT_FALSE(next.activeSelf()) << "hidden before the delay: never shown";
    c.show();
    // Had the first second been remembered, the total would be 2.0 here and the target visible.
    // The next 0.6 s completes a fresh wait of 1.6.
    runSeconds(engine, 1.0f);
    EXPECT_FALSE(next.activeSelf()) << "a new appearance waits the whole delay again";
    runSeconds(engine, 0.6f);
    EXPECT_TRUE(next.activeSelf());
    // Undoes all three ways of hiding, whichever the case used, and leaves the object inactive so
    // that the next case begins with a new appearance.
    claim.setActive(false);
    screen.setActive(true);
    shower.setEnabled(true);
  }
}

TEST_F(ActivateAfterDelayTest, WithoutATargetSaysSoAndDoesNothing) {
  shower.target = nullptr;
  LogCapture log;
  claim.setActive(true);
  // Runs past the 1.5 s delay, so the target would have appeared if the behaviour still acted on
  // it.
  runSeconds(engine, 2.0f);
  EXPECT_TRUE(log.contains("ActivateAfterDelay on 'Claim' has no target"));
  EXPECT_FALSE(next.activeSelf());
}

TEST(StoredIntText, StartsWithTheStoredNumberAndLeavesLaterTextsAlone) {
  Engine engine;
  engine.setStore(makeMemoryStore());
  engine.store().setInt("CoinBarUp", 57);
  GameObject& counter = engine.scene().createObject("CoinBarUp");
  Text& text = counter.addComponent<Text>();
  text.text = "0";
  counter.addComponent<StoredIntText>().key = "CoinBarUp";
  runFrames(engine, 1);
  EXPECT_EQ(text.text, "57");

  // The stored number and the text are given different values, so a label that read the store
  // again would show 80 and not 99.
  engine.store().setInt("CoinBarUp", 80);
  text.setText("99");
  runFrames(engine, 5);
  EXPECT_EQ(text.text, "99") << "the stored number is only the starting text";
}

TEST(StoredIntText, AbsentKeyShowsZero) {
  Engine engine;
  engine.setStore(makeMemoryStore());
  GameObject& counter = engine.scene().createObject("CoinBarUp");
  Text& text = counter.addComponent<Text>();
  // Starts as something other than "0", so the zero seen later must have been written by the
  // component.
  text.text = "-";
  counter.addComponent<StoredIntText>().key = "CoinBarUp";
  runFrames(engine, 1);
  EXPECT_EQ(text.text, "0");
}

TEST(StoredIntText, MisconfiguredLabelsAreNamedInTheLog) {
  struct Case {
    const char* what;
    bool withText;
    const char* key;
    const char* message;
  };
  const Case cases[] = {
      {"no Text", false, "CoinBarUp", "StoredIntText on 'Counter' has no Text to write \"CoinBarUp\" into"},
      {"no key", true, "", "StoredIntText on 'Counter' names no stored key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    engine.setStore(makeMemoryStore());
    GameObject& counter = engine.scene().createObject("Counter");
    Text* text = c.withText ? &counter.addComponent<Text>() : nullptr;
    if (text) text->text = "7";
    counter.addComponent<StoredIntText>().key = c.key;
    // Capturing begins before the first frame, which is when the component reports its setup
    // problem.
    LogCapture log;
    runFrames(engine, 1);
    EXPECT_TRUE(log.contains(c.message));
    if (text) {
      // With no key the label keeps the text it had; it is not reset to zero as it is for an
      // absent key.
      EXPECT_EQ(text->text, "7");
    }
  }
}

}  // namespace
}  // namespace bd
