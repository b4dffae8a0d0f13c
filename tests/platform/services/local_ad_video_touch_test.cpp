// A rewarded video over a running level, touched as a player would: a drag on the video steers
// nothing and taps nothing of the game, the video's own close button presses, and once it has
// closed the next drag steers the runner again.
#include <gtest/gtest.h>

#include "platform/services/ads.h"
#include "platform/ui/src/ui_input.h"
#include "runner/runner_fixture.h"
#include "platform/bindings/local/local_ad_network.h"

namespace bd::testing {
namespace {

class VideoOverTheRun : public ::testing::Test {
 protected:
  VideoOverTheRun() {
    rig.tap();
    rig.frames(1);
    video->onClosed = [this] { ++closes; };
    video->load(AdRequest{});
    rig.seconds(1.0f);
  }
  float sideways() const { return rig.player->child->localPosition().x; }
  // One frame each: the finger goes down at a screen point, moves by dx, lifts.
  void touch(Vec2 at, float dx = 0) {
    rig.engine.input().feedDown(at);
    rig.frames(1);
    rig.engine.input().feedMove(dx);
    rig.frames(1);
    rig.engine.input().feedUp();
    rig.frames(1);
  }

  RunnerRig rig;
  UiInput& ui = rig.engine.addModule<UiInput>();
  LocalAdNetwork& network = rig.engine.addModule<LocalAdNetwork>(rig.engine);
  std::shared_ptr<RewardedAd> video = network.createRewardedAd("unit");
  int closes = 0;
  // The screen point of the video's close button (canvas 0, -640) and a point over the picture.
  const Vec2 closeButton{540, 1600};
  const Vec2 onThePicture{540, 900};
};

TEST_F(VideoOverTheRun, ADragOnTheVideoMovesNothingAndTheNextDragAfterTheCloseSteers) {
  touch(onThePicture, 60);
  const float before = sideways();
  ASSERT_GT(before, 0.5f) << "a drag steers the runner before the video";

  ASSERT_TRUE(video->isLoaded());
  video->show();
  touch(onThePicture, -200);
  EXPECT_FLOAT_EQ(sideways(), before) << "the paused runner does not slide under the video";

  network.finishCountdown();
  rig.engine.input().feedDown(closeButton);
  rig.frames(1);
  EXPECT_EQ(ui.pressedButton(), rig.scene.find("AdVideoClose")->getComponent<Button>());
  rig.engine.input().feedMove(-150);
  rig.frames(1);
  rig.engine.input().feedUp();
  rig.frames(1);
  EXPECT_EQ(closes, 1) << "the video's own button presses";
  EXPECT_FALSE(network.videoPlaying());
  EXPECT_FLOAT_EQ(sideways(), before) << "nor does the drag that closed it";

  touch(onThePicture, -60);
  EXPECT_LT(sideways(), before - 0.5f) << "the next touch steers again";
}

TEST_F(VideoOverTheRun, ATapOnTheVideoIsNoTapOfTheGame) {
  // The runner's first release starts its run animation; a release on the video is not the game's.
  rig.player->FirstAnimation = true;
  video->show();
  touch(onThePicture);
  EXPECT_TRUE(rig.player->FirstAnimation);
  network.closeVideo();
  touch(onThePicture);
  EXPECT_FALSE(rig.player->FirstAnimation);
}

}  // namespace
}  // namespace bd::testing
