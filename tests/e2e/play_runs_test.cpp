// Shipped levels played from the tap to their ends: steering through the turns of level 1, the
// wealth its bars and gates bring with their sounds, the looks changing tier, an ordinary landing
// with the win screen and the triple claim, the top landing with the needle and its finale, and a
// run nobody steers. The drags of the play_*.jsonl scenarios follow the layout of level 1 along a
// line planned by tools/level-gen/good_run.py; rewrite them with it when the level changes.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app_process.h"

namespace e2e {
namespace {

constexpr double kSpeed = 5.0;          // level 1's runner, units per second
constexpr double kFrame = 1.0 / 60.0;
constexpr double kDragUnitsPerPixel = 0.015;
constexpr double kBound = 2.4;          // the runner's sideways bounds
constexpr int kStartWealth = 3;         // the runner prefab's tiles and wealth

class PlayRun : public AppTest {
 protected:
  AppResult play(const std::string& scenario, std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--set", "accept=1", "--seed", "11"});
    AppResult r = runHeadless(scenario, args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r;
  }
};

double timeOf(const TraceFile& t, int line) { return t.lines().at(static_cast<size_t>(line))["t"].get<double>(); }
double timeOf(const Json& line) { return line["t"].get<double>(); }
int frameOf(const TraceFile& t, int line) { return t.lines().at(static_cast<size_t>(line))["frame"].get<int>(); }

// Lines of a kind with those fields that fall in the given frame.
int countInFrame(const TraceFile& t, int frame, const std::string& kind, const Json& fields) {
  int n = 0;
  for (const Json& line : t.all(kind, fields))
    if (line["frame"] == frame) ++n;
  return n;
}

int countBefore(const TraceFile& t, double time, const std::string& kind, const Json& fields) {
  int n = 0;
  for (const Json& line : t.all(kind, fields))
    if (timeOf(line) < time) ++n;
  return n;
}

// The body's sideways offset the scenario's drags give at a moment: each move slides it by
// dx x 0.015, held within the bounds.
double offsetAfterDrags(const std::string& scenario, double time) {
  std::ifstream in(sourceFile("scenarios/" + scenario));
  double x = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const Json step = Json::parse(line);
    if (step["do"] == "move" && step["at"].get<double>() < time)
      x = std::clamp(x + step["dx"].get<double>() * kDragUnitsPerPixel, -kBound, kBound);
  }
  return x;
}

// The stair a finish with T tiles and wealth W lands on.
int stairFor(int tiles, int wealth) {
  if (tiles <= 20) return (tiles - 1) / 4;
  if (wealth >= 81) return 19;
  if (wealth >= 21 && wealth <= 40 && tiles <= 40) return 5 + (tiles - 21) / 4;
  if (wealth >= 41 && wealth <= 60 && tiles >= 41 && tiles <= 60) return 10 + (tiles - 41) / 4;
  if (wealth >= 61 && wealth <= 80 && tiles >= 61 && tiles <= 80) return 15 + (tiles - 61) / 5;
  return -1;
}

TEST_F(PlayRun, LevelOneTurnsTwiceWhileTheDragsSlideTheRunnerRightAndLeft) {
  const std::string scenario = "play_turns.jsonl";
  const AppResult r = play(scenario, {"--seconds", "22"});
  const TraceFile& t = r.trace;
  const int tap = t.find("active", {{"object", "InGameScreen"}, {"value", true}});
  ASSERT_GE(tap, 0) << "the tap did not start the run";
  const double start = timeOf(t, tap);

  const auto player = t.all("dump", {{"component", "Player"}});
  const auto body = t.all("dump", {{"object", "Body"}});
  const auto runner = t.all("dump", {{"object", "Runner"}});
  // Before, inside and after each of the two turns.
  ASSERT_EQ(player.size(), 6u);
  ASSERT_EQ(body.size(), 6u);
  ASSERT_EQ(runner.size(), 6u);
  const bool inTurn[] = {false, true, false, false, true, false};
  const double headingAfter[] = {0, -1, 90, 90, -1, 0};  // -1: turning
  bool right = false, left = false;
  for (size_t i = 0; i < player.size(); ++i) {
    const Json& f = player[i]["fields"];
    SCOPED_TRACE("dump at " + std::to_string(timeOf(player[i])) + " s");
    EXPECT_NEAR(f["distanceTravelled"].get<double>(), kSpeed * (timeOf(player[i]) - start), 0.1) << "nothing holds the runner up";
    EXPECT_EQ(f["isTurn"], inTurn[i]);
    EXPECT_EQ(f["child"], "Body");

    const double x = body[i]["localPosition"][0].get<double>();
    EXPECT_NEAR(x, offsetAfterDrags(scenario, timeOf(body[i])), 1e-3) << "the drags slide the body";
    EXPECT_NEAR(body[i]["localPosition"][1].get<double>(), 0.0, 1e-4);
    EXPECT_NEAR(body[i]["localPosition"][2].get<double>(), 0.0, 1e-4);
    right = right || x > 1.0;
    left = left || x < -1.0;

    if (headingAfter[i] >= 0) {
      const double yaw = std::fmod(runner[i]["euler"][1].get<double>() + 360.0, 360.0);
      EXPECT_LT(std::min(std::abs(yaw - headingAfter[i]), 360.0 - std::abs(yaw - headingAfter[i])), 2.0) << "the runner's heading";
    }
  }
  EXPECT_TRUE(right && left) << "the run steers both ways";
  // Out of the first turn the stretch runs along +x, out of the second along +z again.
  EXPECT_EQ(player[2]["fields"]["Check_HurdelsRotation"], 1);
  EXPECT_EQ(player[2]["fields"]["angle"], 90.0);
  EXPECT_EQ(player[5]["fields"]["Check_HurdelsRotation"], 0);
  EXPECT_EQ(player[5]["fields"]["angle"], 0.0);
  EXPECT_EQ(t.all("dump", {{"component", "GameManager"}}).at(0)["fields"]["IsStart"], true);
}

TEST_F(PlayRun, BarsAndGoodGatesAddToTheStackWithTheirSoundsAndTheStoreWaitsForTheWin) {
  const AppResult r = play("play_ordinary_win.jsonl", {"--seconds", "41"});
  const TraceFile& t = r.trace;
  const auto player = t.all("dump", {{"component", "Player"}});
  ASSERT_EQ(player.size(), 4u);
  EXPECT_EQ(player[0]["fields"]["GoldTile_Value"], kStartWealth);
  EXPECT_EQ(player[0]["fields"]["Player_Changevalue"], kStartWealth);

  // This line meets no hazard: each bar is a tile and a unit of wealth, each good gate six.
  EXPECT_FALSE(t.has("audio", {{"clip", "WorngDoor"}}));
  EXPECT_FALSE(t.has("audio", {{"clip", "HurdleHit"}}));
  for (const Json& dump : player) {
    const double at = timeOf(dump);
    const int bars = countBefore(t, at, "audio", {{"clip", "MoneyGet"}});
    const int gates = countBefore(t, at, "audio", {{"clip", "true_Door"}});
    SCOPED_TRACE("dump at " + std::to_string(at) + " s");
    EXPECT_EQ(dump["fields"]["Player_Changevalue"], kStartWealth + bars + 6 * gates);
    EXPECT_EQ(dump["fields"]["GoldTile_Value"], kStartWealth + bars + 6 * gates);
  }
  EXPECT_GT(countBefore(t, timeOf(player[1]), "audio", {{"clip", "MoneyGet"}}), 10) << "the opening lines of bars";
  const int firstGate = t.find("audio", {{"clip", "true_Door"}});
  ASSERT_GE(firstGate, 0) << "no good gate passed";
  EXPECT_LT(timeOf(t, firstGate), timeOf(player[2])) << "a gate in the first stretch";

  // Every bar and gate vibrates in its frame; a bar flies to the stack and is gone 0.12 s later.
  for (const Json& sound : t.all("audio", {{"clip", "MoneyGet"}}))
    EXPECT_GE(countInFrame(t, sound["frame"].get<int>(), "vibrate", {{"ms", 1}}), 1) << "bar at " << timeOf(sound);
  for (const Json& sound : t.all("audio", {{"clip", "true_Door"}}))
    EXPECT_GE(countInFrame(t, sound["frame"].get<int>(), "vibrate", {{"ms", 1}}), 1) << "gate at " << timeOf(sound);
  const int firstBar = t.find("audio", {{"clip", "MoneyGet"}});
  const int firstBarGone = t.find("destroy", {{"object", "GoldBar 1"}});
  ASSERT_GE(firstBarGone, 0);
  EXPECT_NEAR(timeOf(t, firstBarGone) - timeOf(t, firstBar), 0.12, kFrame + 1e-6);

  // The store is written first by the win.
  const int win = t.find("active", {{"object", "GameWinScreen"}, {"value", true}});
  ASSERT_GE(win, 0);
  const int firstStore = t.find("store");
  ASSERT_GE(firstStore, 0);
  EXPECT_EQ(frameOf(t, firstStore), frameOf(t, win));
  EXPECT_EQ(t.lines()[static_cast<size_t>(firstStore)]["key"], "CoinBarUp");
}

TEST_F(PlayRun, CollectingThroughATierChangeSwitchesTheLookWithItsRunSoundAndAFreshGauge) {
  const AppResult r = play("play_tiers.jsonl", {"--seconds", "13"});
  const TraceFile& t = r.trace;
  const char* const runs[] = {"HoboRun", "PoorRun", "DecentRun", "RichRun", "MilRun"};
  const char* const sounds[] = {"Hobosnd", "Poorsnd", "Decentsnd", "Richsnd", "Billionarysnd"};
  const char* const looks[] = {"Look 0 Hobo", "Look 1 Poor", "Look 2 Decent", "Look 3 Rich", "Look 4 Millionaire"};

  const int poor = t.find("active", {{"object", looks[1]}, {"value", true}});
  const int decent = t.find("active", {{"object", looks[2]}, {"value", true}});
  ASSERT_GE(poor, 0) << "wealth 20 brings the poor look";
  ASSERT_GT(decent, poor) << "wealth 40 the decent one";
  for (int tier : {1, 2}) {
    const int on = tier == 1 ? poor : decent;
    const int frame = frameOf(t, on);
    SCOPED_TRACE(looks[tier]);
    EXPECT_GE(countInFrame(t, frame, "anim", {{"object", "Model"}, {"trigger", runs[tier]}}), 1);
    EXPECT_EQ(countInFrame(t, frame, "audio", {{"clip", sounds[tier]}}), 1);
    EXPECT_EQ(countInFrame(t, frame, "instantiate", {{"template", "Prefabs/Runner/LookBurst" + std::to_string(tier)}}), 1);
    EXPECT_EQ(countInFrame(t, frame, "active", {{"object", looks[tier - 1]}, {"value", false}}), 1);
  }
  EXPECT_FALSE(t.has("audio", {{"clip", sounds[0]}})) << "the tramp's look was on before the tap and never takes over again";

  // The gauge: one step of 0.05 down per gain; the new look's first frame sets every gauge material
  // to 1, so the next gain shows 0.95 on the tier's own material.
  std::vector<double> fills;
  std::vector<int> frames;
  for (const Json& m : t.all("material", {{"property", "_Fill"}})) {
    fills.push_back(m["value"].get<double>());
    frames.push_back(m["frame"].get<int>());
  }
  const int takeover = frameOf(t, poor);
  size_t i = 0;
  while (i < fills.size() && fills[i] == 1.0) ++i;  // the five materials reset on the level's first frame
  ASSERT_LT(i, fills.size());
  for (double expected = 0.95; i < fills.size() && frames[i] < takeover; ++i, expected -= 0.05)
    EXPECT_NEAR(fills[i], expected, 1e-4) << "gain step " << i;
  while (i < fills.size() && frames[i] == takeover && fills[i] != 1.0) ++i;  // the rest of the gate's steps
  int resets = 0;
  for (; i < fills.size() && frames[i] == takeover; ++i) resets += fills[i] == 1.0;
  EXPECT_EQ(resets, 5) << "the poor look resets its five gauge materials";
  ASSERT_LT(i, fills.size());
  EXPECT_NEAR(fills[i], 0.95, 1e-4) << "the first gain on the fresh gauge";

  const Json dump = t.all("dump", {{"component", "Player"}}).at(0)["fields"];
  EXPECT_GE(dump["Player_Changevalue"].get<int>(), 20);
  EXPECT_LT(dump["Player_Changevalue"].get<int>(), 40);
  EXPECT_EQ(dump["Power_Mat"], "Materials/Power/Poor");
}

TEST_F(PlayRun, AnOrdinaryLandingWinsTheLevelAndTheTripleClaimBanksThreeTimesMore) {
  const AppResult r = play("play_ordinary_win.jsonl");
  const TraceFile& t = r.trace;
  const auto player = t.all("dump", {{"component", "Player"}});
  ASSERT_EQ(player.size(), 4u);
  const int tiles = player[3]["fields"]["GoldTile_Value"].get<int>();
  const int wealth = player[3]["fields"]["Player_Changevalue"].get<int>();
  ASSERT_GE(wealth, 41) << "this line brings the decent look's ending";
  const int stair = stairFor(tiles, wealth);
  ASSERT_GE(stair, 5);
  ASSERT_LT(stair, 19) << tiles << " tiles and wealth " << wealth;

  const int finish = t.find("destroy", {{"object", "FinishLine"}});
  ASSERT_GE(finish, 0) << "the finish line was never crossed";
  const int jump = t.find("anim", {{"object", "Model"}, {"trigger", "JumpEnd"}}, finish);
  ASSERT_GT(jump, finish);
  EXPECT_NEAR(timeOf(t, jump) - timeOf(t, finish), 0.2 * (stair + 1), kFrame + 1e-6) << "climb to stair " << stair;
  EXPECT_GT(t.find("audio", {{"source", "BackGround_AudioSource"}, {"clip", "DecentRichBg"}}, jump), jump);
  EXPECT_GT(t.find("anim", {{"object", "Model"}, {"trigger", "Clapping"}}, jump), jump);
  EXPECT_GT(t.find("anim", {{"object", "Model"}, {"trigger", "EndWalk"}}, jump), jump);
  EXPECT_GT(t.find("anim", {{"object", "Partner"}, {"trigger", "HappyWalk"}}, jump), jump);
  EXPECT_FALSE(t.has("active", {{"object", "Gauge_Meter"}, {"value", true}}));

  // The skip control goes at the finish line, so the press on the stairs skips nothing.
  const int skipHidden = t.find("active", {{"object", "SkipLevel"}, {"value", false}});
  ASSERT_GE(skipHidden, 0);
  EXPECT_EQ(frameOf(t, skipHidden), frameOf(t, finish));
  bool pressFoundNothing = false;
  for (const Json& line : t.all("log"))
    pressFoundNothing = pressFoundNothing || line["text"].get<std::string>().find("no active object named \"SkipLevel\"") != std::string::npos;
  EXPECT_TRUE(pressFoundNothing);
  EXPECT_GT(t.find("log", {{"text", "Reward function call..."}}), t.find("active", {{"object", "GameWinScreen"}, {"value", true}}))
      << "the only video asked for is the triple claim's, none for a skip";

  // The win screen shows the wealth at the finish and banks it; ten coins fly and land sounding.
  const int win = t.find("active", {{"object", "GameWinScreen"}, {"value", true}});
  ASSERT_GT(win, jump);
  EXPECT_TRUE(t.has("text", {{"object", "CoinBar_WinScreen"}, {"value", std::to_string(wealth)}}));
  EXPECT_GE(t.find("store", {{"key", "CoinBarUp"}, {"value", wealth}}), 0);
  const auto coinSounds = t.all("audio", {{"clip", "Coinsnd"}});
  ASSERT_EQ(coinSounds.size(), 20u) << "ten coins for the win and ten for the triple claim";
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(coinSounds[i]["frame"], coinSounds[0]["frame"]) << "the win's coins land together";
  EXPECT_NEAR(timeOf(coinSounds[0]) - timeOf(t, win), 0.8, kFrame + 1e-6);

  // The triple claim adds three times the reward when its video reports the reward, and its ten
  // coins land together.
  const int opening = t.find("ad", {{"event", "opening"}}, win);
  ASSERT_GT(opening, win) << "the press shows the rewarded video";
  const int earned = t.find("ad", {{"event", "reward"}}, opening);
  ASSERT_GT(earned, opening);
  const int tripled = t.find("store", {{"key", "CoinBarUp"}, {"value", 4 * wealth}});
  ASSERT_GT(tripled, earned);
  EXPECT_EQ(frameOf(t, tripled), frameOf(t, earned)) << "paid on the video's reward, not at the press";
  EXPECT_GE(t.find("text", {{"object", "CoinBarUp"}, {"value", std::to_string(4 * wealth)}}, earned), 0);
  for (size_t i = 10; i < 20; ++i) {
    EXPECT_GT(timeOf(coinSounds[i]), timeOf(t, tripled));
    EXPECT_EQ(coinSounds[i]["frame"], coinSounds[10]["frame"]);
  }
  EXPECT_EQ(t.endStore()["CoinBarUp"], 4 * wealth);
}

TEST_F(PlayRun, AGoodLineReachesTheTopStairAndTheNeedlesFinaleEndsInTheWin) {
  // The pool's finale, the longest, ends in the win screen 14 s after the tap.
  const AppResult r = play("play_top_landing.jsonl", {"--seconds", "54"});
  const TraceFile& t = r.trace;
  const auto player = t.all("dump", {{"component", "Player"}});
  ASSERT_EQ(player.size(), 2u);
  const int wealth = player[0]["fields"]["Player_Changevalue"].get<int>();
  ASSERT_GE(wealth, 81) << "a good line through level 1 earns the top stair";
  ASSERT_GE(player[0]["fields"]["GoldTile_Value"].get<int>(), 21);

  const int finish = t.find("destroy", {{"object", "FinishLine"}});
  ASSERT_GE(finish, 0);
  const int jump = t.find("anim", {{"object", "Model"}, {"trigger", "JumpEnd"}}, finish);
  ASSERT_GT(jump, finish);
  EXPECT_NEAR(timeOf(t, jump) - timeOf(t, finish), 4.0, kFrame + 1e-6) << "the climb to the top stair";
  const int clap = t.find("audio", {{"clip", "Clap"}}, jump);
  ASSERT_GT(clap, jump);
  EXPECT_NEAR(timeOf(t, clap) - timeOf(t, jump), 0.5, kFrame + 1e-6);
  EXPECT_GE(t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "disable"}}, jump), 0);
  EXPECT_GE(t.find("active", {{"object", "Gold 0"}, {"value", false}}, jump), 0) << "the bars at the top are hidden";
  EXPECT_FALSE(t.has("anim", {{"object", "Partner"}})) << "no partner walks off with a top landing";

  // The gauge shows after the fly-around; the tap stops the needle and picks one finale.
  const int gauge = t.find("active", {{"object", "Gauge_Meter"}, {"value", true}});
  ASSERT_GT(gauge, clap);
  EXPECT_NEAR(timeOf(t, gauge) - timeOf(t, clap), 5.0, kFrame + 1e-6);
  EXPECT_EQ(player[1]["fields"]["Player_Changevalue"], wealth);
  const int stop = t.find("tweens", {{"action", "pause"}}, gauge);
  ASSERT_GT(stop, gauge) << "the needle tap pauses the swing";
  int finales = 0, finale = -1;
  for (const char* music : {"X2Bg", "Disco_Bg", "Pool_Bg", "LoveBgX5"}) {
    const int at = t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "play"}, {"clip", music}}, stop);
    if (at >= 0) ++finales, finale = at;
  }
  ASSERT_EQ(finales, 1) << "one finale for the one tap";
  EXPECT_LE(frameOf(t, finale) - frameOf(t, stop), 2) << "chosen at the first report after the tap";
  const int gone = t.find("destroy", {{"object", "Gauge_Meter"}}, stop);
  ASSERT_GT(gone, stop);
  EXPECT_NEAR(timeOf(t, gone) - timeOf(t, finale), 0.5, kFrame + 1e-6);
  const int walk = t.find("anim", {{"object", "Model"}, {"trigger", "EndWalk"}}, finale);
  ASSERT_GT(walk, finale);
  EXPECT_NEAR(timeOf(t, walk) - timeOf(t, finale), 3.0, kFrame + 1e-6) << "after the camera widens";

  // The finale played is the wedge under the needle as the tap holds it, and its multiplier pays.
  const auto needle = t.all("dump", {{"object", "Needle"}});
  ASSERT_EQ(needle.size(), 1u);
  double angle = needle[0]["localEuler"][2].get<double>();
  if (angle > 180) angle -= 360;
  const char* const musics[] = {"X2Bg", "Disco_Bg", "Pool_Bg", "LoveBgX5"};
  int multiplier = 0;
  for (int k = 0; k < 4; ++k)
    if (t.find("audio", {{"source", "BackGround_AudioSource"}, {"action", "play"}, {"clip", musics[k]}}, stop) == finale) multiplier = k + 2;
  ASSERT_GT(multiplier, 0);
  const double wedgeTop = 80.0 - 40.0 * (multiplier - 2);  // x2 spans 80 to 40 degrees, x3 40 to 0, ...
  EXPECT_LE(angle, wedgeTop + 0.5) << "x" << multiplier << " played with the needle at " << angle;
  EXPECT_GE(angle, wedgeTop - 40.0 - 0.5) << "x" << multiplier << " played with the needle at " << angle;

  const int win = t.find("active", {{"object", "GameWinScreen"}, {"value", true}}, walk);
  ASSERT_GT(win, walk) << "the finale ends in the win screen";
  EXPECT_TRUE(t.has("text", {{"object", "CoinBar_WinScreen"}, {"value", std::to_string(wealth) + " x" + std::to_string(multiplier)}}))
      << "the win screen shows the reward and its multiplier";
  EXPECT_EQ(t.endStore()["CoinBarUp"], wealth * multiplier) << "and banks their product";
}

TEST_F(PlayRun, ARunNobodySteersCrashesBeforeTheFinish) {
  const AppResult r = play("play_careless.jsonl", {"--set", "Level=1", "--seconds", "15"});
  const TraceFile& t = r.trace;
  ASSERT_TRUE(t.has("instantiate", {{"template", "Levels/Level 2"}}));
  const int lose = t.find("audio", {{"clip", "LoseSound"}});
  ASSERT_GE(lose, 0) << "the middle lane runs into a hurdle until the stack is gone";
  EXPECT_GT(t.find("active", {{"object", "GameOverScreen"}, {"value", true}}, lose), lose);
  EXPECT_FALSE(t.has("destroy", {{"object", "FinishLine"}}));
  EXPECT_FALSE(t.has("store", {{"key", "CoinBarUp"}}));
}

}  // namespace
}  // namespace e2e
