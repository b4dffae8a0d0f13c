// The needle gauge after the x20 bonus: the first tap stops the swing, the zone under the stopped
// needle picks one of the four finales, and each finale plays its music and ends in the win screen.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runner/finish_fixture.h"

namespace bd::testing {
namespace {

struct ZoneCase {
  const char* zone;
  float angle;  // the zone's middle, as the finish area lays the dial out
  bool Player::*flag;
  const char* music;
  std::vector<std::string> poolMusic;
  float fieldOfView;
  const char* finalTrigger;
};

class NeedleZone : public FinishFixture, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(NeedleZone, StartsItsFinaleWhichEndsInTheWinScreen) {
  const ZoneCase& c = GetParam();
  reachGauge();
  const size_t poolBefore = clips("Pool").size();
  tapWithNeedleAt(c.angle);
  const double chosen = now();
  EXPECT_EQ(clips("Music").back(), c.music) << "the path's music starts at once";
  EXPECT_EQ(pathsChosen(), 0) << "the flag waits for the camera";

  seconds(0.55f);
  EXPECT_EQ(engine.scene().find("Gauge_Meter"), nullptr) << "the gauge goes 0.5 s after the choice";
  ASSERT_TRUE(runUntil([&] { return pathsChosen() > 0; }, 3.0f));
  EXPECT_NEAR(now() - chosen, 3.0, 0.05);
  EXPECT_TRUE(player->*c.flag);
  EXPECT_EQ(pathsChosen(), 1);
  EXPECT_NEAR(player->cam->fieldOfView, c.fieldOfView, 1e-3f);
  EXPECT_EQ(traceCount("tweens", "play"), 1u) << "all tweens resumed once, the dead needle's swing included";
  EXPECT_GE(triggerTime("Model", "EndWalk"), chosen + 2.9);

  ASSERT_TRUE(runUntil([&] { return winShown(); }, 20.0f)) << "no win screen after the " << c.zone << " finale";
  EXPECT_EQ(triggers("Model").back(), c.finalTrigger);
  std::vector<std::string> pool = clips("Pool");
  pool.erase(pool.begin(), pool.begin() + static_cast<long>(poolBefore));
  EXPECT_EQ(pool, c.poolMusic);
  EXPECT_EQ(ui->Coin, 90) << "the finale leaves the reward as the finish line fixed it";
  for (int i = 0; i < player->Last_AnimGirls->transform().childCount(); ++i) {
    Transform& figure = *player->Last_AnimGirls->transform().child(i);
    EXPECT_TRUE(figure.gameObject().getComponent<Animator>()->enabled()) << figure.gameObject().name();
    EXPECT_TRUE(figure.child(1)->child(0)->gameObject().activeSelf()) << figure.gameObject().name();
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, NeedleZone,
                         ::testing::Values(ZoneCase{"x2", 60, &Player::X2, "X2Bg", {}, 55, "BoyKiss"},
                                           ZoneCase{"x3", 20, &Player::X3, "Disco_Bg", {}, 65, "Dance"},
                                           ZoneCase{"x4", -20, &Player::X4, "Pool_Bg", {"Pool_Foot"}, 55, "Dance"},
                                           ZoneCase{"x5", -60, &Player::X5, "LoveBgX5", {"X5BedKiss"}, 55, "BikniKiss"}),
                         [](const auto& info) { return std::string(info.param.zone); });

TEST_F(FinishFixture, TheNeedleSwingsAndNothingIsChosenBeforeTheTap) {
  reachGauge();
  const size_t music = clips("Music").size();
  float lowest = 360, highest = -360;
  for (int i = 0; i < 150; ++i) {
    frames(1);
    float z = needle().localEulerAngles().z;
    if (z > 180) z -= 360;
    lowest = std::min(lowest, z);
    highest = std::max(highest, z);
  }
  EXPECT_LT(lowest, -70.0f);
  EXPECT_GT(highest, 70.0f);
  EXPECT_EQ(pathsChosen(), 0);
  EXPECT_EQ(clips("Music").size(), music);
  EXPECT_TRUE(player->Gauge_Meter->activeSelf());
}

TEST_F(FinishFixture, OnlyTheFirstTapCounts) {
  reachGauge();
  tapWithNeedleAt(-20);
  frames(5);
  tapWithNeedleAt(60);
  tapWithNeedleAt(20);
  seconds(3.2f);
  EXPECT_TRUE(player->X4);
  EXPECT_EQ(pathsChosen(), 1);
  EXPECT_EQ(clipCount("Music", "Pool_Bg"), 1u);
  EXPECT_EQ(clipCount("Music", "X2Bg") + clipCount("Music", "Disco_Bg"), 0u);
}

TEST_F(FinishFixture, ANeedleOverTwoZonesStartsOnePath) {
  reachGauge();
  tapWithNeedleAt(40);  // on the line between x2 and x3
  seconds(3.2f);
  EXPECT_EQ(pathsChosen(), 1);
  EXPECT_TRUE(player->X2 || player->X3);
}

TEST_F(FinishFixture, TheNeedleReadsItsZoneWhereverTheFinishAreaLies) {
  // The gauge's canvas lies inside the level, which may face any way; its dial is read in its own space.
  build({60, 90, 90.0f});
  engine.scene().find("FinishArea")->transform().setPosition(Vec3(40, 3, -25));
  player->Gauge_Meter->setActive(true);
  frames(2);
  tapWithNeedleAt(-60);
  EXPECT_EQ(clips("Music").back(), "LoveBgX5");
}

TEST_F(FinishFixture, WithMusicOffTheFinaleStaysSilent) {
  reachGauge({60, 90, 0, false});
  tapWithNeedleAt(-60);
  ASSERT_TRUE(runUntil([&] { return winShown(); }, 20.0f));
  EXPECT_TRUE(clips("Music").empty());
  EXPECT_TRUE(clips("Pool").empty());
  EXPECT_FALSE(SoundManager::instance->BackGround_AudioSource->enabled());
  EXPECT_EQ(triggers("Model").back(), "BikniKiss");
}

// One tap at each frame of a whole swing of the needle, each on a gauge of its own: the finale
// played is always the one whose wedge, as the dial draws it, lies under the needle's tip as the
// tap holds it. Only right on the line between two wedges (within a hair of a degree) may either
// neighbour play.
class NeedleSweep : public FinishFixture {
 public:
  void TestBody() override {}
  // The zone the finale played belongs to ("" when none played), and the held needle's angle.
  std::string tapAfter(int swingFrames, float* heldAngle) {
    build({60, 90});
    player->isMove = false;  // the runner stays short of the finish line, whose pause would stop the swing
    player->Gauge_Meter->setActive(true);
    frames(1 + swingFrames);
    const size_t music = clips("Music").size();
    tap();
    float angle = needle().localEulerAngles().z;
    *heldAngle = angle > 180 ? angle - 360 : angle;
    frames(3);
    const std::vector<std::string> played = clips("Music");
    if (played.size() == music) return "";
    const std::string& m = played.back();
    return m == "X2Bg" ? "x2" : m == "Disco_Bg" ? "x3" : m == "Pool_Bg" ? "x4" : m == "LoveBgX5" ? "x5" : "?" + m;
  }
  // Each zone's drawn span: the radial fill of its wedge, from its start turning clockwise.
  struct Span {
    std::string zone;
    float from, to;  // degrees, from > to
  };
  std::vector<Span> drawnWedges() {
    std::vector<Span> out;
    Transform& dial = *player->Gauge_Meter->transform().find("Dial");
    for (Transform* zone : dial.children()) {
      Transform* wedge = zone->find("Wedge");
      if (!wedge) continue;
      const Image& image = *wedge->gameObject().getComponent<Image>();
      float start = zone->localEulerAngles().z + wedge->localEulerAngles().z;
      while (start > 180) start -= 360;
      out.push_back({zone->gameObject().tag(), start, start - image.fillAmount * 360.0f});
    }
    return out;
  }
};

TEST(NeedleSweepTest, EveryTapOfAWholeSwingPlaysTheWedgeUnderTheTip) {
  constexpr int kSwingFrames = 72;  // 1.2 s at 60 frames a second
  constexpr float kLine = 0.3f;     // degrees either side of a line between two wedges
  std::vector<NeedleSweep::Span> wedges;
  std::map<std::string, int> played;
  for (int f = 0; f <= kSwingFrames; ++f) {
    NeedleSweep rig;
    float angle = 0;
    const std::string zone = rig.tapAfter(f, &angle);
    if (wedges.empty()) wedges = rig.drawnWedges();
    ASSERT_EQ(wedges.size(), 4u);
    SCOPED_TRACE("tap after " + std::to_string(f) + " frames, needle at " + std::to_string(angle));
    std::vector<std::string> under;
    for (const auto& w : wedges)
      if (angle <= w.from + kLine && angle >= w.to - kLine) under.push_back(w.zone);
    ASSERT_FALSE(under.empty()) << "the needle left the dial";
    EXPECT_NE(std::find(under.begin(), under.end(), zone), under.end()) << "played " << zone;
    ++played[zone];
  }
  for (const char* zone : {"x2", "x3", "x4", "x5"}) EXPECT_GE(played[zone], 8) << zone << " is hit over a swing";
}

// The four drawn wedges are equal and meet edge to edge over the whole swing.
TEST(NeedleSweepTest, TheDialDrawsFourEqualWedgesOverTheSwing) {
  NeedleSweep rig;
  float angle = 0;
  rig.tapAfter(0, &angle);
  const auto wedges = rig.drawnWedges();
  ASSERT_EQ(wedges.size(), 4u);
  const char* const order[] = {"x2", "x3", "x4", "x5"};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(wedges[k].zone, order[k]);
    EXPECT_NEAR(wedges[k].from, 80.0f - 40.0f * static_cast<float>(k), 0.01f);
    EXPECT_NEAR(wedges[k].from - wedges[k].to, 40.0f, 0.01f);
  }
}

}  // namespace
}  // namespace bd::testing
