/*
 * Runs a cycle around one rewarded ad: RequestRewarded() creates it, attaches the handlers and
 * loads it, a show call plays it, and closing it requests the next. The isSkipVideo flag, set by
 * ShowRewardedVideo(), chooses the payout. A skip pays through skipEarned after the video has
 * closed, any other video through rewardEarned when the network reports its reward.
 */
#include "services/ads_manager.h"

#include "keys/stored_keys.h"
#include "platform/engine.h"
#include "platform/core/log.h"

namespace bd {

BD_REGISTER(AdsManager)

Ref<AdsManager> AdsManager::instance;

void AdsManager::describe(Describer<AdsManager>& d) {
  d.field("AdAppKey", &AdsManager::AdAppKey)
      .field("RewardedAd_Key", &AdsManager::RewardedAd_Key)
      .state("isReawrdAvailable", &AdsManager::isReawrdAvailable)
      .state("isSkipVideo", &AdsManager::isSkipVideo);
  d.op("ShowRewardedVideo", static_cast<void (AdsManager::*)()>(&AdsManager::ShowRewardedVideo))
      .op("showRewardedAds", &AdsManager::showRewardedAds)
      .op("RequestRewarded", &AdsManager::RequestRewarded)
      .op("AllRewardedAds_Success", &AdsManager::AllRewardedAds_Success);
}

// The shared instance is taken on creation, so the game manager finds it in its own onStart.
void AdsManager::onCreate() {
  // A later copy leaves the first one as the shared instance and is not itself kept across scene
  // loads.
  if (!instance) {
    instance = this;
    scene().keepAcrossSceneLoads(gameObject());
  }
}

void AdsManager::onStart() {
  if (AdNetwork* network = engine().module<AdNetwork>()) network->initialize([] {});
  RequestRewarded();
}

void AdsManager::RequestRewarded() {
  // No ad is asked for before the player has given the privacy consent.
  if (engine().store().getInt(keys::Accept) != 1) return;
  AdNetwork* network = engine().module<AdNetwork>();
  if (!network) return;
  rewardedAd = network->createRewardedAd(RewardedAd_Key);
  // The handlers are attached before load(), so an early answer cannot be missed.
  rewardedAd->onLoaded = whileAlive(*this, &AdsManager::HandleRewardedAdLoaded);
  rewardedAd->onOpening = whileAlive(*this, &AdsManager::HandleRewardedAdOpening);
  rewardedAd->onFailedToShow = whileAlive(*this, &AdsManager::HandleRewardedAdFailedToShow);
  rewardedAd->onUserEarnedReward = whileAlive(*this, &AdsManager::HandleUserEarnedReward);
  rewardedAd->onClosed = whileAlive(*this, &AdsManager::HandleRewardedAdClosed);
  rewardedAd->load(AdRequest{});
}

void AdsManager::ShowRewardedVideo(bool skip) {
  logLine("Reward function call...");
  // Stored before show(), because the reward and close handlers read it.
  isSkipVideo = skip;
  if (hasLoadedVideo()) {
    logLine("Given Reward");
    rewardedAd->show();
  } else {
    // The wish to show is not remembered: once the new ad loads, the caller has to ask again.
    RequestRewarded();
  }
}

void AdsManager::showRewardedAds() {
  if (hasLoadedVideo()) rewardedAd->show();
}

void AdsManager::AllRewardedAds_Success() { startSequence(Waitfor_AllRewardedVideo()); }

Sequence AdsManager::Waitfor_AllRewardedVideo() {
  while (isSkipVideo) {
    co_await nextFrame();
    if (engine().clock().timeScale() == 1.0f) {
      // Tested again after the wait, because two of these sequences can overlap, one from the
      // close handler and one from AllRewardedAds_Success(). The first to pay clears the flag, and
      // the other then ends without paying.
      if (isSkipVideo) skipEarned.raise();
      isSkipVideo = false;
    }
  }
}

void AdsManager::HandleRewardedAdLoaded() {
  logLine("HandleRewardedAdLoaded event received");
  isReawrdAvailable = true;
}

void AdsManager::HandleRewardedAdOpening() { logLine("HandleRewardedAdOpening event received"); }

void AdsManager::HandleRewardedAdFailedToShow(const std::string&) { isReawrdAvailable = false; }

void AdsManager::HandleUserEarnedReward(const AdReward&) {
  // A skip is paid when its video closes; any other video pays through its own reward.
  if (!isSkipVideo) rewardEarned.raise();
}

void AdsManager::HandleRewardedAdClosed() {
  startSequence(Waitfor_AllRewardedVideo());
  // Requesting the next ad leaves isSkipVideo alone, so the sequence started above can still read
  // it.
  RequestRewarded();
}

}  // namespace bd
