// The store review prompt: the request a frame after the sequence starts, a failed request, the
// Android branch of the level build; and analytics start-up with the iOS tracking answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flow/game_fixture.h"
#include "keys/stored_keys.h"
#include "platform/services/analytics.h"
#include "platform/services/review.h"
#include "services/analytics.h"
#include "services/app_review.h"
#include "platform/bindings/local/local_review_service.h"
#include "platform/bindings/local/local_analytics.h"

namespace bd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the store review prompt and the start of analytics through local services that write each
// action to the trace. The review sequence waits, requests and then launches; a test runs it
// directly on a host, or lets a level build start it on Android. Analytics starts at once on
// Android, while on iOS it first asks for the tracking answer. The platform and the stored stage
// are set before the frame or build that reads them.
class AppReviewTest : public GameShell {
 protected:
  LocalReviewService& service = engine.addModule<LocalReviewService>(engine);
  AppReview& addReview() { return scene.createObject("AppReview").addComponent<AppReview>(); }
  std::vector<std::string> reviews(size_t from = 0) const { return lines("review", from); }
};

TEST_F(AppReviewTest, ReviewRequestsOnTheNextFrameThenLaunches) {
  AppReview& review = addReview();
  frames(1);
  class Host : public Behaviour {};
  Host& host = scene.createObject("Host").addComponent<Host>();
  host.startSequence(review.review(0.0f));
  EXPECT_THAT(reviews(), IsEmpty()) << "even a 0 s wait waits a frame";
  // Taken after the sequence has started, so the request is expected exactly one frame later.
  const int64_t started = frame();
  frames(1);
  EXPECT_EQ(frameOf("review", "action=request"), started + 1);
  frames(3);
  EXPECT_THAT(reviews(), ElementsAre("review action=request", "review action=launch"));
}

TEST_F(AppReviewTest, AFailedRequestEndsSilentlyAndTheNextQualifyingBuildTriesAgain) {
  service.failRequests = true;
  device.overridePlatform(OsPlatform::Android);
  // Stage 5 qualifies for a prompt, so the very first level build already makes the request that
  // fails.
  store().setInt(keys::Stage, 5);
  addReview();
  addGameManager();
  frames(5);
  EXPECT_THAT(reviews(), ElementsAre("review action=request", "review action=fail"));
  EXPECT_FALSE(ui->RateUsScr->activeSelf()) << "Android never shows the rate-us screen";
  service.failRequests = false;
  // The stage is still 5, so this rebuild qualifies again. One failure does not stop later
  // requests.
  game->RestartGame();
  frames(5);
  EXPECT_THAT(reviews(), ElementsAre("review action=request", "review action=fail", "review action=request", "review action=launch"));
}

TEST_F(AppReviewTest, AndroidBuildsAskForAReviewAtStageOneAndEveryFifth) {
  device.overridePlatform(OsPlatform::Android);
  addReview();
  addGameManager();
  frames(1);
  std::vector<int> askedAt;
  // Stage 0 is included because it is a multiple of five that must not ask. Ending at 11 covers a
  // stage on either side of 10.
  for (int stage = 0; stage <= 11; ++stage) {
    store().setInt(keys::Stage, stage);
    const size_t from = events.size();
    game->RestartGame();
    // Long enough for the request and the launch to finish, so that a late event is not counted
    // for the next stage.
    frames(4);
    if (!reviews(from).empty()) askedAt.push_back(stage);
  }
  EXPECT_THAT(askedAt, ElementsAre(1, 5, 10));
}

TEST_F(AppReviewTest, TheFirstBuildFindsTheClientEvenWhenTheReviewObjectStartsAfterIt) {
  device.overridePlatform(OsPlatform::Android);
  store().setInt(keys::Stage, 1);
  // The game manager is added first on purpose: its level build comes before the review object has
  // started. The request waits a frame and finds the object by then.
  addGameManager();
  addReview();
  frames(1);
  EXPECT_THAT(reviews(), IsEmpty());
  frames(1);
  EXPECT_THAT(reviews(), ElementsAre("review action=request"));
  EXPECT_EQ(frameOf("review", "request"), 2);
}

TEST_F(AppReviewTest, AndroidWithoutAReviewObjectSkipsThePromptSilently) {
  device.overridePlatform(OsPlatform::Android);
  // Stage 1 would qualify, so the missing review object is the one reason for no prompt. The level
  // must be built all the same.
  store().setInt(keys::Stage, 1);
  addGameManager();
  frames(4);
  EXPECT_THAT(reviews(), IsEmpty());
  EXPECT_FALSE(ui->RateUsScr->activeSelf());
  EXPECT_EQ(levelObject()->name(), "Level 1");
}

class AnalyticsTest : public GameShell {
 protected:
  // Added with the fixture, so the client is present before the component's first frame uses it.
  LocalAnalytics& client = engine.addModule<LocalAnalytics>(engine, "");
  void addAnalytics() { scene.createObject("Analytics").addComponent<Analytics>(); }
};

TEST_F(AnalyticsTest, AndroidInitialisesOnTheFirstFrame) {
  device.overridePlatform(OsPlatform::Android);
  addAnalytics();
  frames(1);
  EXPECT_TRUE(client.initialized());
  EXPECT_THAT(lines("analytics"), ElementsAre("analytics action=initialise"));
}

TEST_F(AnalyticsTest, IOSInitialisesOnlyAfterTheTrackingAnswerWhicheverItIs) {
  const TrackingAnswer answers[] = {TrackingAnswer::NotDetermined, TrackingAnswer::Restricted, TrackingAnswer::Denied,
                                    TrackingAnswer::Authorized};
  for (TrackingAnswer answer : answers) {
    // A new engine for each answer, because a client that has been initialised once would hide
    // whether the next answer leads to it.
    Engine e;
    HeadlessDevice& d = e.addModule<HeadlessDevice>(e);
    d.overridePlatform(OsPlatform::IOS);
    LocalAnalytics& c = e.addModule<LocalAnalytics>(e, "", answer);
    std::vector<std::string> seen;
    // Set before the component is added, so the authorise event cannot be missed.
    e.trace().setSink([&](const TraceEvent& ev) { seen.push_back(describeEvent(ev)); });
    e.scene().createObject("Analytics").addComponent<Analytics>();
    // After this frame the answer has not yet led to a start; the second frame below completes it.
    // Denied and restricted go the same way as authorised.
    runFrames(e, 1);
    EXPECT_FALSE(c.initialized()) << trackingAnswerName(answer);
    runFrames(e, 1);
    EXPECT_TRUE(c.initialized()) << trackingAnswerName(answer);
    EXPECT_THAT(seen, ElementsAre(std::string("analytics action=authorise answer=") + trackingAnswerName(answer), "analytics action=initialise"));
  }
}

}  // namespace
}  // namespace bd::testing
