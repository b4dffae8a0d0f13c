// The win sequence: the reward banked in the stored total, ten flying coins that sound as they
// land, the claim step and the triple claim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "flow/game_fixture.h"
#include "keys/stored_keys.h"

namespace bd::testing {
namespace {

// Runs the UI manager's win sequence on a separate behaviour and checks its timing and payments by
// moving game time forward. A test stores the reward, starts the sequence through win(), lets time
// pass, then reads the stored total, the active screens, the texts and the recorded trace events.
// Because the sequence belongs to the Runner object and not to the UI, destroying that object ends
// it while the screens stay. The total changes when the win screen opens at about five seconds;
// the counter text and the claim button follow some 0.7 seconds later.
class SequenceHost : public Behaviour {};

class WinSequenceTest : public GameShell {
 protected:
  void SetUp() override {
    addUIManager();
    addSoundManager();
    runner = &scene.createObject("Runner");
    host = &runner->addComponent<SequenceHost>();
    frames(1);
  }
  // Returns at once; nothing is banked until the test lets time pass. Multiplier is left as it
  // was, so a test that needs one sets it before calling this.
  void win(int coin) {
    ui->Coin = coin;
    host->startSequence(ui->win());
  }
  bool shown(const char* name) { return screen(name)->activeSelf(); }
  std::vector<GameObject*> coins() {
    std::vector<GameObject*> out;
    for (CoinBar* c : scene.findObjectsOfType<CoinBar>()) out.push_back(&c->gameObject());
    return out;
  }
  // Compares the whole event text, so other clips and other ways of playing sound are not counted.
  // Returning frame numbers lets a test see that sounds started together: they are then equal.
  std::vector<int64_t> coinSoundFrames(size_t from = 0) {
    std::vector<int64_t> out;
    for (size_t i = from; i < events.size(); ++i)
      if (describeEvent(events[i]) == "audio source=audiosource action=oneshot clip=Coinsnd") out.push_back(events[i].frame);
    return out;
  }
  GameObject* runner = nullptr;
  SequenceHost* host = nullptr;
};

TEST_F(WinSequenceTest, WinScreenOpensAfterFiveSecondsWithTheRewardBanked) {
  store().setInt(keys::CoinBarUp, 100);
  screen("GameOverScreen")->setActive(true);
  const std::string counterBefore = uiText("CoinBarUp").text;
  win(57);
  // 4.95 s here and 5.05 s after the next step bracket the five-second wait from both sides.
  seconds(4.95f);
  EXPECT_FALSE(shown("GameWinScreen"));
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 100);
  seconds(0.1f);
  EXPECT_TRUE(shown("GameWinScreen"));
  EXPECT_FALSE(shown("GameOverScreen"));
  EXPECT_EQ(uiText("CoinBar_WinScreen").text, "57");
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 157);
  EXPECT_EQ(coins().size(), 10u);
  EXPECT_EQ(uiText("CoinBarUp").text, counterBefore) << "the counter waits for the claim step";
  EXPECT_FALSE(shown("WinClaim_Btn"));
  // Now 5.7 s after the start, past the claim step that updates the counter and shows the button.
  seconds(0.65f);
  EXPECT_EQ(uiText("CoinBarUp").text, "157");
  EXPECT_TRUE(shown("WinClaim_Btn"));
}

TEST_F(WinSequenceTest, FirstWinOnAFreshStoreStoresTheReward) {
  win(57);
  seconds(5.05f);
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 57);
}

TEST_F(WinSequenceTest, TheBankedTotalStopsAtTheTopAndNeverReadsBelowZero) {
  struct Case {
    const char* name;
    int stored;
    int afterWin;
  };
  // INT_MAX - 10 plus 57 would overflow an int, so the total is held at INT_MAX. A stored -50
  // counts as 0, which gives 57 and not 7.
  const Case cases[] = {{"near the top", INT_MAX - 10, INT_MAX}, {"below zero", -50, 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().setInt(keys::CoinBarUp, c.stored);
    win(57);
    seconds(5.05f);
    EXPECT_EQ(store().getInt(keys::CoinBarUp), c.afterWin);
  }
}

// The win banks the level's reward times the finale's multiplier and shows both; an ordinary
// landing's multiplier is 1 and shows the reward alone.
TEST_F(WinSequenceTest, TheWinBanksTheRewardTimesTheFinalesMultiplier) {
  struct Case {
    int multiplier;
    const char* shownText;
    int banked;
  };
  for (const Case& c : {Case{1, "100", 100}, Case{2, "100 x2", 200}, Case{4, "100 x4", 400}, Case{5, "100 x5", 500}}) {
    SCOPED_TRACE(c.shownText);
    store().setInt(keys::CoinBarUp, 0);
    ui->Multiplier = c.multiplier;
    win(100);
    // 5.8 s reaches beyond the claim step, so the counter text can be compared as well as the
    // stored total.
    seconds(5.8f);
    EXPECT_EQ(uiText("CoinBar_WinScreen").text, c.shownText);
    EXPECT_EQ(store().getInt(keys::CoinBarUp), c.banked);
    EXPECT_EQ(uiText("CoinBarUp").text, std::to_string(c.banked));
  }
}

TEST_F(WinSequenceTest, WithNoVideoToShowTheTripleClaimPaysNothingAndSaysSoForAMoment) {
  win(20);
  seconds(5.8f);
  ASSERT_EQ(store().getInt(keys::CoinBarUp), 20);
  const size_t coinsBefore = coins().size();
  // This fixture adds no ads manager, so there is no video to show. Two presses in a row check
  // that repeating the claim does not pay either.
  ui->Claim3xfun();
  ui->Claim3xfun();
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 20);
  EXPECT_EQ(coins().size(), coinsBefore) << "no coins fly for nothing";
  EXPECT_TRUE(shown("NoVideoNote"));
  // The note stays for about two seconds: it is still there after 1.9 s and gone after 2.1 s.
  seconds(1.9f);
  EXPECT_TRUE(shown("NoVideoNote"));
  seconds(0.2f);
  EXPECT_FALSE(shown("NoVideoNote"));
  EXPECT_EQ(uiText("CoinBarUp").text, "20");
}

TEST_F(WinSequenceTest, ANothingRewardStillFliesTenCoinsThatLandAndSoundTogether) {
  engine.tweens().pauseAll();  // the finish line paused them; the coins resume them
  win(0);
  seconds(5.02f);
  const int64_t opened = frame();
  ASSERT_TRUE(shown("GameWinScreen"));
  std::vector<GameObject*> flying = coins();
  ASSERT_EQ(flying.size(), 10u);
  const Vec3 start = screen("Win_Coin_startPoint")->transform().position();
  for (GameObject* c : flying) EXPECT_EQ(c->transform().parent(), &screen("BarInstiate_Parent")->transform());
  // The burst: half a second out by at most 100 on each axis, in the canvas plane (the coins
  // started a frame ago; the flight to the counter begins after 30 frames).
  std::vector<float> farthest(flying.size(), 0.0f);
  for (int f = 0; f < 28; ++f) {
    frames(1);
    for (size_t i = 0; i < flying.size(); ++i) {
      const Vec3 p = flying[i]->transform().position();
      EXPECT_LE(std::abs(p.x - start.x), 100.0f + 1e-3f);
      EXPECT_LE(std::abs(p.y - start.y), 100.0f + 1e-3f);
      EXPECT_FLOAT_EQ(p.z, start.z);
      farthest[i] = std::max(farthest[i], glm::distance(p, start));
    }
  }
  // One of the ten may stay within 1 unit of the start, because a random offset can come out close
  // to zero.
  EXPECT_GE(std::count_if(farthest.begin(), farthest.end(), [](float d) { return d > 1.0f; }), 9) << "random offsets";
  EXPECT_EQ(farthest.size(), 10u);
  // With the 28 frames above, this reaches about 0.97 s after the opening, later than the landing
  // expected near 0.8 s.
  seconds(0.5f);
  const std::vector<int64_t> sounds = coinSoundFrames();
  ASSERT_EQ(sounds.size(), 10u);
  EXPECT_TRUE(std::all_of(sounds.begin(), sounds.end(), [&](int64_t f) { return f == sounds.front(); }));
  // Frames divided by 60 give seconds, so the landing may be about 3 frames early or late around
  // frame 48.
  EXPECT_NEAR(static_cast<double>(sounds.front() - opened) / 60.0, 0.8, 0.06);
  EXPECT_TRUE(coins().empty()) << "each coin is destroyed on landing";
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 0);
}

TEST_F(WinSequenceTest, EveryCoinSoundsWhereTheCounterIs) {
  // Where the coins stand each time a coin sound starts.
  std::vector<float> distances;
  // The sink runs while the sound event is being reported, so the positions are those at that very
  // moment and not those at the end of the frame.
  engine.trace().setSink([this, &distances](const TraceEvent& e) {
    if (describeEvent(e) != "audio source=audiosource action=oneshot clip=Coinsnd") return;
    const Vec3 destination = screen("CoinIcon")->transform().position();
    for (CoinBar* c : scene.findObjectsOfType<CoinBar>()) distances.push_back(glm::distance(c->transform().position(), destination));
  });
  win(5);
  seconds(5.02f);
  // The coins already exist here but are still in their burst. Moving the icon now proves that the
  // target is not fixed when the coins are created.
  screen("CoinIcon")->transform().setLocalPosition(Vec3(-300, 700, 0));  // read when the flight to it starts
  seconds(1.0f);
  // 10 sounds times 10 coins gives 100. A smaller number would mean that a coin had gone before
  // the last sound started.
  ASSERT_EQ(distances.size(), 100u) << "ten sounds, each with ten coins still on the counter";
  for (float d : distances) EXPECT_LT(d, 1e-3f);
}

TEST_F(WinSequenceTest, ALevelRebuiltDuringTheWaitShowsNoWinAndBanksNothing) {
  win(90);
  seconds(3.0f);
  // Destroyed 3 s into the 5 s wait; the next 3 s run past the moment when the win would have
  // opened.
  scene.destroy(*runner);
  seconds(3.0f);
  EXPECT_FALSE(shown("GameWinScreen"));
  EXPECT_EQ(store().getInt(keys::CoinBarUp), 0);
  EXPECT_TRUE(coins().empty());
}

}  // namespace
}  // namespace bd::testing
