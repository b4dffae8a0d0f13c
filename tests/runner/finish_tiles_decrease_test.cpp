// Fitting the tile stack to the band of the wealth value (an operation for the level's animation
// events; nothing in the game calls it by itself).
#include "runner/finish_fixture.h"

namespace bd::testing {
namespace {

struct FitCase {
  const char* name;
  int wealth, tiles;
  int expected;
};

class TilesFit : public FinishFixture, public ::testing::WithParamInterface<FitCase> {};

TEST_P(TilesFit, CapsOrTopsUpTheStackForItsWealthBand) {
  const FitCase& c = GetParam();
  build({c.tiles, c.wealth});
  player->FinsidhLine_TIlesDecrease();
  EXPECT_EQ(player->GoldTile_Value, c.expected);
  const Transform& stack = *player->GoldBartiles_Parent;
  for (int k = 1; k < stack.childCount(); ++k)
    ASSERT_EQ(stack.child(k)->gameObject().activeSelf(), k <= c.expected) << "tile " << k;
  EXPECT_EQ(player->Player_Changevalue, c.wealth);
}

INSTANTIATE_TEST_SUITE_P(Bands, TilesFit,
                         ::testing::Values(FitCase{"NoWealth", 0, 50, 50}, FitCase{"Wealth80", 80, 120, 120},
                                           FitCase{"Wealth10Capped", 10, 30, 15}, FitCase{"Wealth10Few", 10, 3, 3},
                                           FitCase{"Wealth30ToppedUp", 30, 10, 18}, FitCase{"Wealth30Capped", 30, 50, 35},
                                           FitCase{"Wealth50InBand", 50, 45, 45}, FitCase{"Wealth79Capped", 79, 100, 75},
                                           FitCase{"Wealth60ToppedUp", 60, 40, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bd::testing
