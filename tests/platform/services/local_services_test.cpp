// The local consent, review and analytics services: the consent flags in a store of their own,
// review operations completing a frame later, and the analytics event file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "platform/services/analytics.h"
#include "platform/bindings/headless/driver.h"
#include "platform/services/consent.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/services/review.h"
#include "platform/bindings/local/local_review_service.h"
#include "platform/bindings/local/local_analytics.h"
#include "platform/bindings/local/local_ad_consent.h"

namespace bd {
namespace {

using ::testing::ElementsAre;

TEST(LocalAdConsent, FlagsLiveInTheirOwnStoreAndAreTraced) {
  Engine engine;
  // The sink goes in before the consent object is made, so it sees the trace events of both writes
  // below.
  std::vector<std::string> kinds;
  engine.trace().setSink([&](const TraceEvent& e) { kinds.push_back(e.kind); });
  auto flags = makeMemoryStore();
  // The store is handed over on the next line, so a raw pointer is kept to look into it
  // afterwards.
  KeyValueStore* flagStore = flags.get();
  AdConsent& consent = engine.addModule(makeLocalAdConsent(std::move(flags), engine.trace()));
  EXPECT_FALSE(consent.userConsent());
  consent.setUserConsent(true);
  consent.setGdprConsent(true);
  EXPECT_TRUE(consent.userConsent());
  EXPECT_TRUE(consent.gdprConsent());
  // Two setters, two keys: each flag has a key of its own, and neither reaches the engine's store.
  EXPECT_EQ(flagStore->all().size(), 2u);
  EXPECT_TRUE(engine.store().all().empty()) << "the game's keys are untouched";
  // The match is exact, so the three reads above must leave no event; only the two writes do.
  EXPECT_THAT(kinds, ElementsAre("consent", "consent"));
}

TEST(LocalReview, RequestAndLaunchEachCompleteOnTheNextFrame) {
  Engine engine;
  LocalReviewService& service = engine.addModule<LocalReviewService>(engine);
  auto client = service.createClient();
  std::vector<std::string> done;
  // The launch starts inside the request's callback, while a frame is still delivering the first
  // result. It must wait for the frame after, which the checks following each single frame tell
  // apart.
  client->requestReviewFlow([&](const std::string& error, std::shared_ptr<ReviewInfo> info) {
    done.push_back(error.empty() && info ? "request ok" : "request failed");
    client->launchReviewFlow(info, [&](const std::string& e) { done.push_back(e.empty() ? "launch ok" : "launch failed"); });
  });
  EXPECT_TRUE(done.empty());
  runFrames(engine, 1);
  EXPECT_THAT(done, ElementsAre("request ok"));
  runFrames(engine, 1);
  EXPECT_THAT(done, ElementsAre("request ok", "launch ok"));

  // A failed request must bring both a non-empty error and a null info; either one alone would be
  // recorded as "request ok".
  service.failRequests = true;
  done.clear();
  client->requestReviewFlow([&](const std::string& error, std::shared_ptr<ReviewInfo> info) {
    done.push_back(!error.empty() && !info ? "request failed" : "request ok");
  });
  runFrames(engine, 1);
  EXPECT_THAT(done, ElementsAre("request failed"));
}

class LocalAnalyticsFile : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side off each other's file. Tests within
  // one process share the path, so TearDown has to remove it or the next test would find old
  // lines.
  std::filesystem::path file = std::filesystem::temp_directory_path() / ("bd-analytics-" + std::to_string(::getpid()) + ".log");
  void TearDown() override { std::filesystem::remove(file); }
  // A file that cannot be opened gives no lines, so a missing file shows up as a wrong count.
  std::vector<std::string> fileLines() {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

TEST_F(LocalAnalyticsFile, EventsAreAppendedAsJsonLines) {
  {
    Engine engine;
    LocalAnalytics& client = engine.addModule<LocalAnalytics>(engine, file.string(), TrackingAnswer::Denied);
    // The client is initialised from the answer's callback, which needs a frame to arrive; this
    // fixes the order of the first two lines in the file.
    client.requestTrackingAuthorization([&](TrackingAnswer) { client.initialize(); });
    runFrames(engine, 1);
    EXPECT_TRUE(client.initialized());
  }
  {
    Engine engine;
    // This run skips the authorisation and adds one line, making 2 + 1 = 3 in the file.
    engine.addModule<LocalAnalytics>(engine, file.string()).initialize();
  }
  const auto lines = fileLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], ::testing::StartsWith(R"({"event":"authorise-denied","t":)"));
  EXPECT_THAT(lines[1], ::testing::StartsWith(R"({"event":"initialise","t":)"));
  EXPECT_THAT(lines[2], ::testing::StartsWith(R"({"event":"initialise","t":)")) << "a later run adds to the file";
}

TEST_F(LocalAnalyticsFile, AFileThatCannotBeWrittenIsNamedInTheLog) {
  Engine engine;
  // The parent folder does not exist, so the file cannot be created there.
  const std::string missing = (file / "no-such-folder" / "events.log").string();
  LocalAnalytics& client = engine.addModule<LocalAnalytics>(engine, missing);
  // Capturing starts once the module has been added, so the message has to come from initialize().
  LogCapture log;
  client.initialize();
  EXPECT_TRUE(client.initialized()) << "the game does not depend on the file";
  EXPECT_TRUE(log.contains(missing));
}

}  // namespace
}  // namespace bd
