#pragma once
// Rewarded videos: keeps one video loaded, shows it on request, and raises skipEarned when a video
// shown for a skip closes. One shared instance that survives scene loads.
#include <memory>
#include <string>

#include "platform/services/ads.h"
#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/core/event.h"
#include "platform/core/scene.h"

namespace bd {

class AdsManager : public Behaviour {
  BD_COMPONENT(AdsManager)
 public:
  static void describe(Describer<AdsManager>& d);
  static Ref<AdsManager> instance;

  std::shared_ptr<RewardedAd> rewardedAd;
  bool isReawrdAvailable = false;
  // Raised on the first unpaused frame after a video shown for a skip has closed.
  Event<> skipEarned;
  // Raised when the network reports the reward of a video shown without a skip (the triple claim's).
  Event<> rewardEarned;

  bool hasLoadedVideo() const { return rewardedAd && rewardedAd->isLoaded(); }

  void onCreate() override;
  void onStart() override;
  void ShowRewardedVideo(bool skip);
  // The scene's binding: a video that earns no skip (the triple claim's).
  void ShowRewardedVideo() { ShowRewardedVideo(false); }
  void showRewardedAds();
  void RequestRewarded();
  void AllRewardedAds_Success();

  void HandleRewardedAdLoaded();
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& error);
  void HandleUserEarnedReward(const AdReward& reward);
  void HandleRewardedAdClosed();

 private:
  Sequence Waitfor_AllRewardedVideo();
  std::string AdAppKey;        // read by nothing: the client takes its application id from its own settings
  std::string RewardedAd_Key;  // the rewarded ad unit
  bool isSkipVideo = false;
};

}  // namespace bd
