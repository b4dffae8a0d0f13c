// The eight stored keys and the switch rule: 0 or absent means on, a flip writes 1 for 0 and 0
// for anything else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "keys/stored_keys.h"

namespace bd {
namespace {

TEST(StoredKeys, TheEightKeysReadZeroOnAFreshInstall) {
  auto store = makeMemoryStore();
  EXPECT_THAT(std::vector<std::string>(keys::all.begin(), keys::all.end()),
              ::testing::ElementsAre("Level", "Stage", "accept", "RateUs", "Sound", "Music", "Vibrate", "CoinBarUp"));
  // A key nobody has written reads 0, which the switch rule takes as on, so a fresh install starts
  // with its switches on.
  for (const char* key : keys::all) EXPECT_EQ(store->getInt(key), 0) << key;
}

TEST(StoredKeys, SwitchesAreOffFlags) {
  struct Case {
    const char* name;
    bool absent;
    int stored;
    bool on;
    int afterFlip;
  };
  // Seven and negative show that a flip is no arithmetic on the stored number: 7 and -1 both
  // become 0, where 1 - stored would give -6 and 2.
  const Case cases[] = {{"absent", true, 0, true, 1}, {"zero", false, 0, true, 1}, {"one", false, 1, false, 0},
                        {"seven", false, 7, false, 0}, {"negative", false, -1, false, 0}};
  for (const Case& c : cases) {
    auto store = makeMemoryStore();
    // The absent row skips this write, so the flip below must create the key.
    if (!c.absent) store->setInt(keys::Sound, c.stored);
    EXPECT_EQ(keys::switchOn(*store, keys::Sound), c.on) << c.name;
    keys::flipSwitch(*store, keys::Sound);
    EXPECT_EQ(store->getInt(keys::Sound), c.afterFlip) << c.name;
    EXPECT_EQ(keys::switchOn(*store, keys::Sound), !c.on) << c.name;
  }
}

}  // namespace
}  // namespace bd
