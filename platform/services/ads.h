#pragma once
// The rewarded-video ad network client: initialisation, and rewarded-video objects that load,
// show and notify (loaded, opening, failed to show, reward earned, closed) on the main thread.
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "platform/engine.h"
#include "platform/core/ref.h"

namespace bd {

struct AdReward {
  std::string type = "coins";
  double amount = 1;
};

// A request with no options: no keywords, no targeting.
struct AdRequest {};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  std::function<void()> onLoaded;
  std::function<void()> onOpening;
  std::function<void(const std::string& error)> onFailedToShow;
  std::function<void(const AdReward&)> onUserEarnedReward;
  std::function<void()> onClosed;

  virtual void load(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
};

class AdNetwork : public Module {
 public:
  virtual void initialize(std::function<void()> completed) = 0;
  virtual std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) = 0;
};

}  // namespace bd
