// The local rewarded-video network: videos load after a moment while the device is online, play a
// countdown that earns the reward, and close when the player closes them.
#include <algorithm>

#include "platform/ads.h"
#include "platform/device.h"

namespace bd {

class LocalAdNetwork::Video : public RewardedAd, public std::enable_shared_from_this<Video> {
 public:
  Video(LocalAdNetwork& network, std::string unit) : network_(&network), unit_(std::move(unit)) {}

  void load(const AdRequest&) override {
    loading_ = true;
    loadAt_ = network_->engine_->clock().time() + network_->settings_.loadSeconds;
    network_->record("request", unit_);
  }
  bool isLoaded() const override { return loaded_; }
  void show() override {
    LocalAdSettings& s = network_->settings_;
    if (!loaded_ || s.failNextShow) {
      s.failNextShow = false;
      network_->record("failed-to-show", unit_);
      if (onFailedToShow) onFailedToShow(loaded_ ? "the video could not be shown" : "no video is loaded");
      return;
    }
    loaded_ = false;
    rewarded_ = false;
    endAt_ = network_->engine_->clock().time() + s.videoSeconds;
    network_->playing_ = shared_from_this();
    network_->record("opening", unit_);
    if (onOpening) onOpening();
  }

  void update(double now) {
    if (!loading_ || now + 1e-7 < loadAt_) return;
    loading_ = false;
    Device* device = network_->engine_->module<Device>();
    const bool online = !device || device->networkReachable();
    if (network_->settings_.fill && online && !unit_.empty()) {
      loaded_ = true;
      network_->record("loaded", unit_);
      if (onLoaded) onLoaded();
    } else {
      network_->record("no-fill", unit_);
    }
  }
  void earn() {
    if (rewarded_) return;
    rewarded_ = true;
    network_->record("reward", unit_);
    if (onUserEarnedReward) onUserEarnedReward(AdReward{});
  }
  void close() {
    network_->record("closed", unit_);
    if (onClosed) onClosed();
  }
  double endAt() const { return endAt_; }
  bool rewarded() const { return rewarded_; }

 private:
  LocalAdNetwork* network_;
  std::string unit_;
  bool loading_ = false, loaded_ = false, rewarded_ = false;
  double loadAt_ = 0, endAt_ = 0;
};

LocalAdNetwork::LocalAdNetwork(Engine& engine, LocalAdSettings settings) : engine_(&engine), settings_(settings) {}
LocalAdNetwork::~LocalAdNetwork() = default;

void LocalAdNetwork::record(const char* event, const std::string& unit) {
  engine_->trace().record("ad", {{"event", event}, {"unit", unit}});
}

void LocalAdNetwork::initialize(std::function<void()> completed) {
  record("initialise", "");
  pendingInit_ = std::move(completed);
}

std::shared_ptr<RewardedAd> LocalAdNetwork::createRewardedAd(const std::string& adUnitId) {
  auto v = std::make_shared<Video>(*this, adUnitId);
  videos_.push_back(v);
  return v;
}

bool LocalAdNetwork::videoPlaying() const { return static_cast<bool>(playing_); }

float LocalAdNetwork::countdownLeft() const {
  if (!playing_ || playing_->rewarded()) return 0.0f;
  return std::max(0.0f, static_cast<float>(playing_->endAt() - engine_->clock().time()));
}

void LocalAdNetwork::finishCountdown() {
  if (playing_) playing_->earn();
}

void LocalAdNetwork::closeVideo() {
  if (!playing_) return;
  auto v = std::move(playing_);
  v->close();
}

void LocalAdNetwork::frameUpdate(Engine& engine) {
  // Notifications are delivered here, on the main thread, between frames' work.
  if (pendingInit_) {
    auto done = std::move(pendingInit_);
    pendingInit_ = nullptr;
    done();
  }
  const double now = engine.clock().time();
  videos_.erase(std::remove_if(videos_.begin(), videos_.end(), [](const std::weak_ptr<Video>& w) { return w.expired(); }),
                videos_.end());
  const auto snapshot = videos_;
  for (auto& w : snapshot)
    if (auto v = w.lock()) v->update(now);
  if (playing_ && now + 1e-7 >= playing_->endAt()) playing_->earn();
}

}  // namespace bd
