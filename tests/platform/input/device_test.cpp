// Device: the address filter, opening through the headless device, reachability and platform
// overrides.
#include <gtest/gtest.h>

#include "platform/bindings/headless/device_recorder.h"
#include "platform/input/device.h"
#include "platform/core/log.h"

namespace bd {
namespace {

TEST(DeviceAddressFilter, OpensOnlyWebAndStoreAddresses) {
  struct Case {
    const char* address;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.com/privacy", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"market://details?id=com.example.game", true},
      {"itms-apps://itunes.example.com/app/id123", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"ftp://example.com", false},
      {"intent://scan/#Intent;end", false},
      {"example.com", false},
      {"", false},
      {"https://", false},
      {"https:///path-without-host", false},
      {"http:/example.com", false},
      {"market:", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--flag", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOpenableAddress(c.address), c.openable) << '"' << c.address << '"';
}

// Member order matters here. The device reference is bound by a call on the engine, so the engine
// comes before it, and the list comes before the engine so that it outlives the sink that writes
// to it.
class HeadlessDeviceTest : public ::testing::Test {
 public:
  HeadlessDeviceTest() : device(engine.addModule<HeadlessDevice>(engine)) {
    engine.trace().setSink([this](const TraceEvent& e) {
      if (e.kind == "url") urls.push_back(e);
    });
  }
  std::vector<TraceEvent> urls;
  Engine engine;
  HeadlessDevice& device;
};

TEST_F(HeadlessDeviceTest, OpensAllowedAddressesAndRefusesOthersWithALogLine) {
  LogCapture log;
  EXPECT_TRUE(device.openUrl("https://example.com/policy"));
  EXPECT_FALSE(device.openUrl("file:///etc/passwd"));
  EXPECT_EQ(device.opened(), (std::vector<std::string>{"https://example.com/policy"}));
  // Only the refusal writes a log line, but both attempts leave a trace event, and the event's
  // "opened" field tells them apart.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("refused"));
  EXPECT_TRUE(log.contains("file:///etc/passwd"));

  ASSERT_EQ(urls.size(), 2u);
  // A missing field comes back as a null scalar, so the comparison fails with a readable message
  // instead of reading past the fields.
  auto field = [](const TraceEvent& e, const std::string& name) {
    for (auto& [k, v] : e.fields)
      if (k == name) return v.value;
    return TraceValue::Scalar(nullptr);
  };
  EXPECT_EQ(field(urls[0], "address"), TraceValue::Scalar(std::string("https://example.com/policy")));
  EXPECT_EQ(field(urls[0], "opened"), TraceValue::Scalar(true));
  EXPECT_EQ(field(urls[1], "opened"), TraceValue::Scalar(false));
}

TEST_F(HeadlessDeviceTest, ReachabilityFollowsTheOverrideOverTheSystem) {
  struct Case {
    bool systemOnline;
    std::optional<bool> override;
    bool reachable;
  };
  // All six combinations of the two inputs: an override decides by itself whenever it is set, and
  // the system's state counts only without one.
  const Case cases[] = {
      {true, std::nullopt, true}, {false, std::nullopt, false}, {true, false, false},
      {false, true, true},        {true, true, true},          {false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "system " << c.systemOnline << " override "
                                    << (c.override ? (*c.override ? "online" : "offline") : "none"));
    device.systemOnline = c.systemOnline;
    // The device is shared by all the cases, so passing an empty override also clears the one left
    // by the case before.
    device.overrideNetwork(c.override);
    EXPECT_EQ(device.networkReachable(), c.reachable);
  }
}

TEST_F(HeadlessDeviceTest, ReachabilityCanSwitchWhileRunning) {
  device.overrideNetwork(parseNetworkState("offline"));
  EXPECT_FALSE(device.networkReachable());
  device.overrideNetwork(parseNetworkState("online"));
  EXPECT_TRUE(device.networkReachable());
  // This changes nothing while the override still says online; it shows only after the override is
  // cleared.
  device.systemOnline = false;
  device.overrideNetwork(std::nullopt);  // back to asking the system
  EXPECT_FALSE(device.networkReachable());
}

TEST_F(HeadlessDeviceTest, PlatformDefaultsToTheBuildAndCanBeOverridden) {
  EXPECT_EQ(device.platform(), buildPlatform());
  device.overridePlatform(OsPlatform::IOS);
  EXPECT_EQ(device.platform(), OsPlatform::IOS);
  device.overridePlatform(std::nullopt);
  EXPECT_EQ(device.platform(), buildPlatform());
}

TEST(DeviceNames, ParseTheCommandLineWordsAndRejectOthers) {
  for (OsPlatform p : {OsPlatform::Android, OsPlatform::IOS, OsPlatform::Desktop})
    EXPECT_EQ(parsePlatform(platformName(p)), p);
  // Matching is exact, so a capital letter or a trailing space is enough to reject a word.
  for (const char* bad : {"", "Android", "windows", "ios "}) EXPECT_FALSE(parsePlatform(bad)) << bad;
  EXPECT_EQ(parseNetworkState("online"), true);
  // The parser returns an optional, so the value itself must be compared. An optional holding
  // false still counts as true in a plain condition, which is how the check below tells "offline"
  // from a word that did not parse.
  EXPECT_EQ(parseNetworkState("offline"), false);
  for (const char* bad : {"", "on", "Online", "true"}) EXPECT_FALSE(parseNetworkState(bad)) << bad;
}

}  // namespace
}  // namespace bd
