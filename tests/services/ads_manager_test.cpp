// Rewarded videos through the local ad network: loading, showing, the reward, the close that
// skips the level, no fill, failures to show and the shared instance.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flow/game_fixture.h"
#include "keys/stored_keys.h"
#include "platform/services/ads.h"
#include "platform/core/log.h"
#include "services/ads_manager.h"
#include "platform/bindings/local/local_ad_network.h"

namespace bd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the ads manager against a local network whose videos the test ends itself, by finishing
// the countdown, closing the video or both. Results are read from the trace: "ad" lines show the
// traffic with the network, and "instantiate" lines show whether a level was built. A shown video
// pauses the game, its reward notification pays a triple claim, and its close requests the next
// video. For a skip video the close also leads to the next level, one frame later. Consent has to
// be stored before the manager's first frame, or no video is requested.
class SequenceHostForAds : public Behaviour {};

class AdsManagerTest : public GameShell {
 protected:
  // Added while the fixture is constructed, so the network is in the engine before an ads manager
  // runs its first frame.
  LocalAdNetwork& network = engine.addModule<LocalAdNetwork>(engine);

  // The game scene with an ads manager for one ad unit, after its first frame.
  AdsManager& start(const char* unit = "rewarded-unit") {
    // Stored before the first frame because the manager makes its first request there and leaves
    // it out without consent.
    store().setInt(keys::Accept, 1);
    addGameManager();
    AdsManager& a = addAdsManager("AdsManager", unit);
    frames(1);
    return a;
  }
  // Sets the unit by field name right after the component is added. The caller must still run a
  // frame, which is when the manager initialises and requests a video for that unit.
  AdsManager& addAdsManager(const char* name, const char* unit) {
    AdsManager& a = scene.createObject(name).addComponent<AdsManager>();
    setField(a, "RewardedAd_Key", std::string(unit));
    return a;
  }
  // One second is enough for the first request to end in a loaded video. The check is an EXPECT
  // because a GoogleTest ASSERT cannot be used in a function that returns a value.
  AdsManager& loaded() {
    AdsManager& a = start();
    seconds(1.0f);
    EXPECT_TRUE(a.isReawrdAvailable);
    return a;
  }
  bool skipping(const AdsManager& a) const { return getField<bool>(a, "isSkipVideo"); }
  std::vector<std::string> ads(size_t from = 0) const { return lines("ad", from); }
  std::vector<std::string> builds(size_t from) const { return lines("instantiate", from); }
};

TEST_F(AdsManagerTest, FirstFrameInitialisesRequestsAndBecomesTheSharedInstance) {
  LogCapture log;
  AdsManager& ads = start();
  EXPECT_EQ(AdsManager::instance.get(), &ads);
  // The local variable hides the fixture's ads() function, so the call needs this->.
  EXPECT_THAT(this->ads(), ElementsAre("ad event=initialise unit=", "ad event=request unit=rewarded-unit"));
  EXPECT_FALSE(ads.isReawrdAvailable);
  seconds(1.0f);
  EXPECT_THAT(this->ads(), ::testing::Contains("ad event=loaded unit=rewarded-unit"));
  EXPECT_TRUE(ads.isReawrdAvailable);
  EXPECT_TRUE(log.contains("HandleRewardedAdLoaded event received"));
}

TEST_F(AdsManagerTest, NoAdIsRequestedBeforeConsent) {
  addGameManager();
  addAdsManager("AdsManager", "rewarded-unit");
  frames(1);
  // Without consent even a direct call to show a video must not lead to a request, neither now nor
  // in the two seconds that follow.
  AdsManager::instance->ShowRewardedVideo(true);
  seconds(2.0f);
  EXPECT_THAT(ads(), ElementsAre("ad event=initialise unit="));
}

TEST_F(AdsManagerTest, SkipVideoShowsOverThePausedGameAndItsCloseSkipsOnTheNextFrame) {
  AdsManager& ads = loaded();
  game->TapFunction();
  LogCapture log;
  // Remembers the current end of the event list, so that later checks see just what happened after
  // this point.
  const size_t from = events.size();
  game->SkipLevelAds();
  // These lines are logged during the call itself, so "Given Reward" in the log does not mean that
  // the video has reported its reward; the trace's reward event tells that.
  EXPECT_THAT(log.lines(), ::testing::IsSupersetOf({"Reward function call...", "Given Reward", "HandleRewardedAdOpening event received"}));
  EXPECT_TRUE(network.videoPlaying());
  EXPECT_EQ(engine.clock().timeScale(), 0.0f) << "the game is paused under the video";
  EXPECT_TRUE(audio.paused()) << "and muted";
  // The countdown ends within these five seconds although the time scale is 0, so it does not
  // depend on scaled game time.
  seconds(5.0f);
  EXPECT_THAT(this->ads(from), ElementsAre("ad event=opening unit=rewarded-unit", "ad event=reward unit=rewarded-unit"));
  EXPECT_THAT(builds(from), IsEmpty()) << "the reward alone skips nothing";

  const size_t closedAt = events.size();
  network.closeVideo();
  EXPECT_EQ(engine.clock().timeScale(), 1.0f);
  EXPECT_FALSE(audio.paused());
  EXPECT_THAT(this->ads(closedAt), ElementsAre("ad event=closed unit=rewarded-unit", "ad event=request unit=rewarded-unit"));
  // The close itself builds nothing. It leaves the skip to the next frame, which is why one more
  // frame has to run before the level appears.
  EXPECT_THAT(builds(closedAt), IsEmpty());
  frames(1);
  EXPECT_THAT(builds(closedAt), ElementsAre("instantiate template=Levels/Level 2"));
  // The stored level counts from 0, so a stored 1 goes with the template named Level 2.
  EXPECT_EQ(store().getInt(keys::Level), 1);
  EXPECT_EQ(store().getInt(keys::Stage), 1);
  EXPECT_TRUE(screen("StartScreen")->activeSelf());
  EXPECT_FALSE(skipping(ads));
  // The skip flag was cleared when the skip was made; if it stayed set, these frames would build
  // more levels.
  frames(5);
  EXPECT_EQ(builds(closedAt).size(), 1u) << "one skip per video";
}

TEST_F(AdsManagerTest, ASkipVideoClosedEarlyStillSkips) {
  loaded();
  const size_t from = events.size();
  AdsManager::instance->ShowRewardedVideo(true);
  // One second is too short for the countdown, so the video closes without a reward event. The
  // skip depends on the close and not on the reward.
  seconds(1.0f);
  network.closeVideo();
  frames(1);
  EXPECT_THAT(ads(from), ::testing::Not(::testing::Contains("ad event=reward unit=rewarded-unit")));
  EXPECT_THAT(builds(from), ElementsAre("instantiate template=Levels/Level 2"));
}

// The skip reaches the game manager through the ads manager's event; a manager that went
// before the close is no longer told, and a later one is.
TEST_F(AdsManagerTest, AnEarnedSkipGoesToTheGameManagerThatIsStillThere) {
  AdsManager& ads = loaded();
  EXPECT_EQ(ads.skipEarned.size(), 1u) << "the game manager listens from its first frame";
  AdsManager::instance->ShowRewardedVideo(true);
  scene.destroy(*gameObject);
  // The destroyed manager's listener is gone once this frame has run, so the close below raises
  // the event with nobody listening.
  frames(1);
  EXPECT_EQ(ads.skipEarned.size(), 0u);
  const size_t from = events.size();
  network.closeVideo();
  frames(2);
  EXPECT_THAT(builds(from), IsEmpty());
  EXPECT_EQ(store().getInt(keys::Level), 0);

  addGameManager();
  // Gives the new game manager its first frame, in which it starts to listen, and gives the video
  // requested by the last close time to load.
  seconds(1.0f);
  ads.ShowRewardedVideo(true);
  ASSERT_TRUE(network.videoPlaying());
  const size_t again = events.size();
  network.closeVideo();
  frames(1);
  EXPECT_THAT(builds(again), ElementsAre("instantiate template=Levels/Level 2"));
}

TEST_F(AdsManagerTest, AVideoWithoutSkipOnlyRequestsTheNextOne) {
  AdsManager& ads = loaded();
  const size_t from = events.size();
  ads.ShowRewardedVideo(false);
  // The reward comes before the close here, so the test shows that even a fully watched video
  // skips nothing when no skip was asked for.
  network.finishCountdown();
  network.closeVideo();
  frames(3);
  EXPECT_THAT(builds(from), IsEmpty());
  EXPECT_EQ(store().getInt(keys::Level), 0);
  EXPECT_THAT(this->ads(from), ElementsAre("ad event=opening unit=rewarded-unit", "ad event=reward unit=rewarded-unit",
                                           "ad event=closed unit=rewarded-unit", "ad event=request unit=rewarded-unit"));
}

// The triple claim is paid by its video's own reward notification, once per win, and the counter
// shows the new total at once; a video closed before its reward pays nothing; no video, no pay.
struct ClaimCase {
  const char* name;
  bool fill;        // the network serves videos
  bool watchToEnd;  // the player lets the countdown run out
  int presses;
  int paid;         // total after the win's 20
  bool note;        // "No video available" shown
};

class TripleClaim : public AdsManagerTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(TripleClaim, PaysOnTheVideosRewardOnly) {
  const ClaimCase& c = GetParam();
  // Set before start(), because the first request goes out in the manager's first frame.
  network.settings().fill = c.fill;
  AdsManager& ads = start();
  seconds(1.0f);
  // Sets up the state after a win by hand: 20 is the reward and 20 is already banked. A paid claim
  // adds 3 x 20 = 60, which makes 80.
  ui->Coin = 20;
  store().setInt(keys::CoinBarUp, 20);
  GameObject& triple = scene.createObject("Claim3x");
  Button& button = triple.addComponent<Button>();
  button.targets = {Ref<GameObject>(&ui->gameObject())};
  button.operations = {"UIManager.Claim3xfun"};
  // A target or operation name that does not resolve would make the press do nothing, and the
  // cases that expect no pay would then pass for the wrong reason.
  ASSERT_TRUE(button.bindingErrors().empty());
  const size_t from = events.size();
  for (int press = 0; press < c.presses; ++press) {
    const int before = store().getInt(keys::CoinBarUp);
    ASSERT_TRUE(pressButton(triple));
    // Read straight after the press, while the video is at most just opening, to show that the
    // press alone does not pay.
    EXPECT_EQ(store().getInt(keys::CoinBarUp), before) << "nothing at the press";
    // With no fill, or when the win has already been claimed, a press need not open a video, so
    // the closing steps run just when one is playing.
    if (network.videoPlaying()) {
      if (c.watchToEnd) network.finishCountdown();
      network.closeVideo();
    }
    // Lets the video requested by the close load before the next press.
    seconds(1.0f);
  }
  EXPECT_EQ(store().getInt(keys::CoinBarUp), c.paid);
  if (c.paid > 20) {
    EXPECT_THAT(lines("text", from), ::testing::Contains("text object=CoinBarUp value=" + std::to_string(c.paid)));
  }
  const std::vector<std::string> shown = lines("active", from);
  // Several presses can show the note several times, so the count is reduced to whether it
  // appeared at all.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "active object=NoVideoNote value=true") > 0, c.note);
  EXPECT_FALSE(getField<bool>(ads, "isSkipVideo"));
  frames(2);
  // Looks for level templates alone, so other objects built during the claim do not fail the test.
  EXPECT_THAT(builds(from), ::testing::Not(::testing::Contains(::testing::HasSubstr("Levels/"))));
  EXPECT_EQ(store().getInt(keys::Level), 0) << "a claim video skips nothing";
}

INSTANTIATE_TEST_SUITE_P(Claims, TripleClaim,
                         ::testing::Values(ClaimCase{"WatchedOnce", true, true, 1, 80, false},
                                           ClaimCase{"WatchedTwicePaysOnce", true, true, 2, 80, false},
                                           ClaimCase{"ClosedEarlyPaysNothing", true, false, 1, 20, false},
                                           ClaimCase{"ClosedEarlyThenWatched", true, false, 2, 20, false},
                                           ClaimCase{"NoVideo", false, true, 3, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A video paid for the claim on one win does not pay again on the next; the next win's claim
// pays three times that win's reward.
TEST_F(AdsManagerTest, TheClaimIsOncePerWinAndTriplesThatWinsBankedReward) {
  start();
  seconds(1.0f);
  GameObject& runner = scene.createObject("Runner");
  Behaviour& host = runner.addComponent<SequenceHostForAds>();
  // Wins with the reward and multiplier given, checks the banked total, then claims with a video.
  const auto winThenClaim = [&](int coin, int multiplier, int banked) {
    ui->Coin = coin;
    ui->Multiplier = multiplier;
    host.startSequence(ui->win());
    seconds(5.8f);
    ASSERT_EQ(store().getInt(keys::CoinBarUp), banked);
    ui->Claim3xfun();
    network.finishCountdown();
    network.closeVideo();
    seconds(1.0f);
  };
  // An ASSERT inside the lambda leaves just the lambda, so the wrapper is needed to stop the test
  // as well. This win banks 10 x 3 = 30, and the claim adds three times that, 90, for a total of
  // 120.
  ASSERT_NO_FATAL_FAILURE(winThenClaim(10, 3, 30));
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 30 + 90);
  // 120 from before plus 7 x 1 gives 127, and the claim adds 3 x 7 = 21 for 148. Paying again for
  // the first win would give a larger total.
  ASSERT_NO_FATAL_FAILURE(winThenClaim(7, 1, 127));
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 127 + 21);
}

TEST_F(AdsManagerTest, NoFillShowsNothingAndTheNextShownVideoStillSkips) {
  network.settings().fill = false;
  AdsManager& ads = start();
  seconds(1.0f);
  EXPECT_FALSE(ads.isReawrdAvailable);
  LogCapture log;
  const size_t from = events.size();
  ads.ShowRewardedVideo(true);
  // The other log lines of a shown video are absent, so the call ended before showing anything. It
  // made a new request instead.
  EXPECT_THAT(log.lines(), ElementsAre("Reward function call..."));
  EXPECT_THAT(this->ads(from), ElementsAre("ad event=request unit=rewarded-unit"));
  EXPECT_FALSE(network.videoPlaying());
  // The flag is set even though no video could be shown, and with no video there is no close that
  // would use it up.
  EXPECT_TRUE(skipping(ads));
  frames(3);
  EXPECT_THAT(builds(from), IsEmpty());

  network.settings().fill = true;
  ads.RequestRewarded();
  seconds(1.0f);
  // This call takes no skip argument, so the level built after the close comes from the flag left
  // by the earlier call.
  ads.showRewardedAds();
  network.closeVideo();
  frames(1);
  EXPECT_THAT(builds(from), ElementsAre("instantiate template=Levels/Level 2")) << "the earlier skip request still stands";
}

TEST_F(AdsManagerTest, WithoutAnAdUnitOrOfflineNothingLoads) {
  store().setInt(keys::Accept, 1);
  // The first pass is online with an empty unit, the second offline with a valid one, so each
  // cause is tested alone. The network state is set before the frame in which the manager makes
  // its request.
  for (bool offline : {false, true}) {
    device.overrideNetwork(!offline);
    AdsManager& ads = addAdsManager(offline ? "Offline" : "NoUnit", offline ? "rewarded-unit" : "");
    const size_t from = events.size();
    frames(1);
    seconds(2.0f);
    EXPECT_FALSE(ads.isReawrdAvailable) << offline;
    EXPECT_THAT(this->ads(from), ::testing::Contains(::testing::StartsWith("ad event=failed-to-load"))) << offline;
  }
}

TEST_F(AdsManagerTest, AFailedShowClearsAvailabilityAndTheSameVideoShowsNextTime) {
  AdsManager& ads = loaded();
  // A first complete show and close brings the manager to its second video, with availability
  // never having been cleared by the show.
  ads.ShowRewardedVideo(false);
  network.closeVideo();
  seconds(1.0f);
  EXPECT_TRUE(ads.isReawrdAvailable) << "stays true across shows";
  auto video = ads.rewardedAd;
  // Affects a single show: the second call below succeeds without the setting being reset.
  network.settings().failNextShow = true;
  const size_t from = events.size();
  ads.ShowRewardedVideo(true);
  EXPECT_FALSE(ads.isReawrdAvailable);
  EXPECT_FALSE(network.videoPlaying());
  EXPECT_EQ(ads.rewardedAd, video) << "not replaced";
  // The failed show had asked for a skip, but no video was open and none closed, so no level may
  // be built.
  frames(2);
  EXPECT_THAT(builds(from), IsEmpty());
  // Availability is still false and no new video was requested or loaded in between. The call
  // shows the video that is held all the same, so it does not depend on that field.
  ads.ShowRewardedVideo(true);
  EXPECT_TRUE(network.videoPlaying());
  EXPECT_THAT(this->ads(from), ElementsAre(::testing::StartsWith("ad event=failed-to-show"), "ad event=opening unit=rewarded-unit"));
}

TEST_F(AdsManagerTest, ASecondManagerRequestsItsOwnVideoButIsNeverTheInstance) {
  AdsManager& first = start();
  AdsManager& second = addAdsManager("LaterAds", "other-unit");
  // The first manager's events lie before this point, so the two lines expected below come from
  // the second one.
  const size_t from = events.size();
  frames(1);
  EXPECT_EQ(AdsManager::instance.get(), &first);
  EXPECT_THAT(ads(from), ElementsAre("ad event=initialise unit=", "ad event=request unit=other-unit"));
  EXPECT_NE(second.rewardedAd, nullptr);
}

TEST_F(AdsManagerTest, TheSharedManagerOutlivesASceneLoad) {
  // This loader builds nothing, so whatever is found after the load has survived from the old
  // scene. The missing game manager shows that the old scene was really cleared.
  engine.setSceneLoader([](Engine&, int) {});
  AdsManager& ads = start();
  engine.loadScene(1);
  frames(1);
  EXPECT_EQ(AdsManager::instance.get(), &ads);
  EXPECT_EQ(scene.findObjectOfType<GameManager>(), nullptr);
}

}  // namespace
}  // namespace bd::testing
