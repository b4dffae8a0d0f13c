// The two endings of the climb: the ordinary landing with its walk-off beside the partner and the
// win screen, and the top landing with the x20 bonus that ends in the needle gauge.
#include "platform/core/log.h"
#include "runner/finish_fixture.h"
#include "runner/stairs.h"

namespace bd::testing {
namespace {

struct LandingCase {
  const char* name;
  int wealth;
  const char* music;
  const char* landTrigger;
  const char* walkTrigger;
  const char* partnerTrigger;
};

class OrdinaryLanding : public FinishFixture, public ::testing::WithParamInterface<LandingCase> {};

// 37 tiles with wealth 40 or 41 both land on stair 9 (the no-match rule caps 41 tiles at 40).
TEST_P(OrdinaryLanding, LandsWalksOffWithThePartnerAndWins) {
  const LandingCase& c = GetParam();
  build({37, c.wealth});
  crossFinishLine();
  const double crossed = now();
  const int no = 9;
  const double climb = (no + 1) * 0.2;
  Transform& landing = *stair(no).child(0);
  GameObject& partner = *stair(no).gameObject().getComponent<Stairs>()->Partner;

  seconds(static_cast<float>(climb) + 0.05f);
  EXPECT_EQ(triggers("Model"), std::vector<std::string>{"JumpEnd"});
  EXPECT_EQ(clipCount("Effects", "WinSound"), 1u);
  EXPECT_TRUE(stair(no).child(1)->gameObject().activeSelf()) << "the arrival decoration shows at once";

  seconds(0.55f);  // the landing move (0.5 s) is over
  EXPECT_NEAR(glm::length(bodyPosition() - landing.position()), 0.0f, 1e-3f);
  EXPECT_EQ(clips("Music").back(), c.music);
  EXPECT_EQ(triggers("Model").back(), c.landTrigger);

  // From the stair recorded last up to the top the stairs fall; the runner's own stays.
  seconds(5.0f);
  for (int i = 0; i < 20; ++i) {
    const float y = stair(i).position().y;
    if (i > no)
      EXPECT_NEAR(y, -30.0f, 1e-3f) << "stair " << i;
    else
      EXPECT_NEAR(y, (i + 1) * 0.5f, 1e-3f) << "stair " << i;
  }
  // By now (c + 5.6) the camera has pulled back and let go, the runner walks on and the partner
  // has joined it.
  EXPECT_EQ(player->cam->transform().parent(), nullptr);
  EXPECT_NEAR(player->cam->fieldOfView, 95.0f, 1e-3f);
  EXPECT_TRUE(player->onnd);
  EXPECT_EQ(triggers("Model").back(), c.walkTrigger);
  seconds(0.2f);
  EXPECT_EQ(partner.transform().parent(), &player->transform());
  EXPECT_EQ(triggers("Partner"), std::vector<std::string>{c.partnerTrigger});
  EXPECT_GT(player->transform().position().z, 1.0f) << "the runner walks forward";

  // The win screen: 5 s after the walk-off started (c + 3.5), with the reward fixed at the line.
  EXPECT_FALSE(winShown());
  ASSERT_TRUE(runUntil([&] { return winShown(); }, 4.0f));
  EXPECT_NEAR(now() - crossed, climb + 3.5 + 5.0, 0.1);
  EXPECT_EQ(ui->Coin, c.wealth);
  EXPECT_EQ(engine.store().getInt("CoinBarUp"), c.wealth);
}

INSTANTIATE_TEST_SUITE_P(Wealth, OrdinaryLanding,
                         ::testing::Values(LandingCase{"Forty", 40, "PoorHoboBg", "EndSadIdle", "EndSadWalk", "SadWalk"},
                                           LandingCase{"FortyOne", 41, "DecentRichBg", "Clapping", "EndWalk", "HappyWalk"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FinishFixture, AStairNumberOfTwentyOrMoreLetsNoStairFall) {
  build({3, 10});
  crossFinishLine();
  seconds(0.3f);  // landed on stair 0; its stairs have started to fall
  const size_t tweens = engine.tweens().count();
  player->stairsNo = 20;
  player->stairsDown();
  EXPECT_EQ(engine.tweens().count(), tweens);
}

struct TopCase {
  const char* name;
  int tiles;
  bool bursts;
};

class TopLanding : public FinishFixture, public ::testing::WithParamInterface<TopCase> {};

TEST_P(TopLanding, BurstsWhenTilesAreLeftThenFliesAroundToTheGauge) {
  const TopCase& c = GetParam();
  build({c.tiles, 90});
  std::vector<GameObject*> bars = engine.scene().findGameObjectsWithTag("Bar");
  ASSERT_FALSE(bars.empty()) << "the finish area has gold tagged \"Bar\" at the top";
  crossFinishLine();
  const double crossed = now();
  seconds(4.05f);
  EXPECT_TRUE(stair(19).child(1)->gameObject().activeSelf());
  EXPECT_EQ(triggers("Model"), std::vector<std::string>{"JumpEnd"});
  const int left = player->GoldTile_Value;
  EXPECT_EQ(left > 0, c.bursts);

  seconds(0.5f);
  for (GameObject* bar : bars) EXPECT_FALSE(bar->activeSelf());
  EXPECT_EQ(triggers("Model").back(), "Clapping");
  EXPECT_EQ(player->GoldTile_Value, left) << "the top landing stopped the tile laying";
  EXPECT_EQ(traceCount("instantiate", "Prefabs/FixtureBurst"), c.bursts ? 20u : 0u);
  EXPECT_FALSE(SoundManager::instance->BackGround_AudioSource->enabled()) << "the music stops for the clap";
  EXPECT_EQ(clipCount("Effects", "Clap"), 1u);
  EXPECT_TRUE(vibration.requests().empty());

  // Five legs of 1 s, then the gauge; no win sequence on this path.
  ASSERT_TRUE(runUntil([&] { return player->Gauge_Meter->activeSelf(); }, 6.0f));
  EXPECT_NEAR(now() - crossed, 4.0 + 0.5 + 5.0, 0.1);
  EXPECT_NEAR(glm::length(player->cam->transform().position() - player->Reverse_Pos->transform().position()), 0.0f, 1e-2f);
  EXPECT_NEAR(player->cam->fieldOfView, 105.0f, 1e-3f);
  seconds(6.0f);
  EXPECT_FALSE(winShown());
  EXPECT_EQ(ui->Coin, 90);
}

INSTANTIATE_TEST_SUITE_P(Stack, TopLanding,
                         ::testing::Values(TopCase{"SpentBeforeTheTop", 21, false}, TopCase{"TilesLeft", 120, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FinishFixture, FlyAroundOffsetsMissingAreReportedAndTheGaugeStillComes) {
  LogCapture log;
  build({60, 90});
  player->LastPos.resize(2);
  crossFinishLine();
  ASSERT_TRUE(runUntil([&] { return player->Gauge_Meter->activeSelf(); }, 11.0f)) << "the level must not hang at the top";
  EXPECT_TRUE(log.contains("LastPos has 2 offsets, the x20 fly-around turns through 5"));
}

}  // namespace
}  // namespace bd::testing
