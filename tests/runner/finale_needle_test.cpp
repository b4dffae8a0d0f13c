// The needle gauge after the x20 bonus: the first tap stops the swing, the zone under the stopped
// needle picks one of the four finales, and each finale plays its music and ends in the win screen.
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

}  // namespace
}  // namespace bd::testing
