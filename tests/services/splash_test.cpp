// The consent scene: the popup until "accept" is 1, accept only with a network, the policy link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flow/game_fixture.h"
#include "keys/stored_keys.h"
#include "platform/services/consent.h"
#include "services/splash.h"
#include "platform/bindings/local/local_ad_consent.h"

namespace bd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the consent scene by running its component for a frame and then calling the button
// handlers directly. The first frame reads the stored answer: 1 leads on to scene 1, and other
// values show the popup. Accepting online stores the 1, sets the partners' flags and asks for the
// scene, which changes at the end of the frame. The scene loader just records the index, so the
// tests can tell which scene was asked for and how often.
class SplashTest : public GameShell {
 protected:
  SplashTest() {
    engine.setSceneLoader([this](Engine&, int index) { loaded.push_back(index); });
  }
  // The consent scene with its popup as the scene left it, after the first frame.
  Splash& start(bool popupActiveInScene = false) {
    GameObject& o = scene.createObject("Splash");
    popup = &scene.createObject("privacyPopup", &o.transform());
    // Set before the first frame, so a test can start from either state and see that the component
    // corrects it.
    popup->setActive(popupActiveInScene);
    Splash& s = o.addComponent<Splash>();
    s.privacyPopup = popup;
    s.link = "https://bullion.example/privacy";
    frames(1);
    return s;
  }
  // Has a memory store of its own, which keeps the partners' flags out of the "store" lines that a
  // test compares.
  AdConsent& consent = engine.addModule(makeLocalAdConsent(makeMemoryStore(), engine.trace()));
  Ref<GameObject> popup;
  std::vector<int> loaded;
};

TEST_F(SplashTest, PopupStaysUntilAnAcceptWithANetwork) {
  Splash& splash = start();
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_THAT(loaded, IsEmpty());

  // Offline, the accept must change nothing at all: no stored key, no partner flag, no scene, and
  // the popup stays.
  device.overrideNetwork(false);
  splash.Accept();
  frames(1);
  EXPECT_EQ(store().getInt(keys::Accept), 0);
  EXPECT_THAT(loaded, IsEmpty());
  EXPECT_FALSE(consent.userConsent());
  EXPECT_TRUE(popup->activeSelf());

  device.overrideNetwork(true);
  const size_t from = events.size();
  splash.Accept();
  EXPECT_THAT(lines("consent", from), ElementsAre("consent flag=partner1.userConsent value=true", "consent flag=partner2.gdprConsent value=true"));
  EXPECT_THAT(lines("store", from), ElementsAre("store key=accept value=1")) << "the partners' flags live apart from the game's keys";
  EXPECT_TRUE(consent.userConsent());
  EXPECT_TRUE(consent.gdprConsent());
  EXPECT_THAT(loaded, IsEmpty()) << "the scene changes at the end of the frame";
  frames(1);
  EXPECT_THAT(loaded, ElementsAre(1));
  EXPECT_THAT(lines("scene", from), ElementsAre("scene index=1"));
}

TEST_F(SplashTest, OnlyAStoredOneCountsAsConsent) {
  // 2 and -1 are not zero but still do not count, so the check is for exactly 1.
  for (int stored : {0, 2, -1}) {
    store().setInt(keys::Accept, stored);
    start();
    EXPECT_TRUE(popup->activeSelf()) << stored;
    EXPECT_THAT(loaded, IsEmpty()) << stored;
  }
  store().setInt(keys::Accept, 1);
  const size_t from = events.size();
  // Starts with the popup active, so the test proves that it is switched off and not merely never
  // shown.
  start(true);
  EXPECT_THAT(lines("active", from), ::testing::Contains("active object=privacyPopup value=false")) << "hidden before the game scene loads";
  // A single entry also shows that the three earlier Splash objects, started without consent, did
  // not load the scene once the key became 1.
  EXPECT_THAT(loaded, ElementsAre(1));
}

TEST_F(SplashTest, PolicyLinkOpensTheAddressAndNeverConsents) {
  Splash& splash = start();
  // Repeated presses each open the link, and none of them stores consent or closes the popup.
  for (int i = 0; i < 3; ++i) splash.PrivayPolicy();
  frames(1);
  EXPECT_THAT(device.opened(), ElementsAre("https://bullion.example/privacy", "https://bullion.example/privacy", "https://bullion.example/privacy"));
  EXPECT_EQ(store().getInt(keys::Accept), 0);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_THAT(loaded, IsEmpty());
}

}  // namespace
}  // namespace bd::testing
