#pragma once
// The rewarded-video ad network client: initialisation, and rewarded-video objects that load,
// show and notify (loaded, opening, failed to show, reward earned, closed) on the main thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"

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

// How the local network behaves: whether a video fills, and how long things take.
struct LocalAdSettings {
  bool fill = true;           // a load succeeds (while the device has a network and the unit is named)
  bool failNextShow = false;  // the next show reports a failure instead of playing
  float loadSeconds = 1.0f;   // time to load a video
  float videoSeconds = 5.0f;  // the countdown; the reward is earned at its end
};

// The local stand-in: a video loads after a moment, plays its countdown (the reward is earned at
// its end) and closes when the player closes it, also early. Every event is recorded in the trace
// as {"kind":"ad","event":...}. The game's overlay (or a scenario) drives closeVideo().
class LocalAdNetwork : public AdNetwork {
 public:
  explicit LocalAdNetwork(Engine& engine, LocalAdSettings settings = {});
  ~LocalAdNetwork() override;
  void initialize(std::function<void()> completed) override;
  std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) override;
  void frameUpdate(Engine& engine) override;
  bool videoPlaying() const;
  // Seconds left of the playing video's countdown (0 when it has ended or none plays).
  float countdownLeft() const;
  void finishCountdown();
  void closeVideo();
  LocalAdSettings& settings() { return settings_; }

 private:
  class Video;
  void record(const char* event, const std::string& unit);
  Engine* engine_;
  LocalAdSettings settings_;
  std::vector<std::weak_ptr<Video>> videos_;
  std::shared_ptr<Video> playing_;
  std::function<void()> pendingInit_;
};

}  // namespace bd
