// The local rewarded-video network: videos load after a moment while the device is online and
// play full-screen over the paused, muted game until the player closes them.
#include <algorithm>

#include "platform/services/ads.h"
#include "platform/audio/audio.h"
#include "platform/bindings/local/ad_video_overlay.h"
#include "platform/input/device.h"
#include "platform/bindings/local/local_ad_network.h"

namespace bd {

// One rewarded video: load() starts a wait, updateLoad() ends it, and show() passes the loaded
// video to the network. The network keeps weak references to the videos it created and a strong
// one only to the video being played, which is why show() needs shared_from_this.
class LocalAdNetwork::Video : public RewardedAd, public std::enable_shared_from_this<Video> {
 public:
  // Keeps a plain pointer back, so the network must outlive its videos.
  Video(LocalAdNetwork& network, std::string unit) : network_(&network), unit_(std::move(unit)) {}

  // Only sets the due time: at 10 s with a load time of 1 s, the first update at 11 s or later
  // finishes it. Calling again while loading restarts the wait.
  void load(const AdRequest&) override {
    loading_ = true;
    loadAt_ = network_->now_ + network_->settings_.loadSeconds;
    network_->record("request", unit_);
  }
  bool isLoaded() const override { return loaded_; }
  void show() override {
    LocalAdSettings& s = network_->settings_;
    const char* why = nullptr;
    if (!loaded_)
      why = "no video is loaded";
    else if (network_->playing_)
      why = "another video is playing";
    else if (s.failNextShow || s.failShows)
      why = "the video could not be shown";
    if (why) {
      // A show refused because nothing is loaded does not use up failNextShow. The video itself
      // stays loaded after a refusal and can be shown later.
      if (loaded_) s.failNextShow = false;
      network_->record("failed-to-show", unit_, {{"reason", why}});
      if (onFailedToShow) onFailedToShow(why);
      return;
    }
    // One load pays for one show; the next needs a new load().
    loaded_ = false;
    // Playing starts before onOpening is called, so the callback finds the game already paused and
    // muted.
    network_->startPlaying(shared_from_this());
    network_->record("opening", unit_);
    if (onOpening) onOpening();
  }

  // Finishes a load that is due.
  void updateLoad(double now) {
    if (!loading_ || now + 1e-9 < loadAt_) return;
    // Cleared before onLoaded, so that the callback can start another load without having it
    // undone here.
    loading_ = false;
    // The network is checked when the load falls due, not when it was asked for, so going offline
    // during the wait fails it. With no Device module it counts as online.
    Device* device = network_->engine_->module<Device>();
    const char* failure = nullptr;
    if (unit_.empty())
      failure = "no ad unit";
    else if (device && !device->networkReachable())
      failure = "offline";
    else if (!network_->settings_.fill)
      failure = "no fill";
    if (failure) {
      network_->record("failed-to-load", unit_, {{"reason", failure}});
      return;
    }
    loaded_ = true;
    network_->record("loaded", unit_);
    if (onLoaded) onLoaded();
  }
  void earn() {
    network_->record("reward", unit_);
    if (onUserEarnedReward) onUserEarnedReward(AdReward{});
  }
  void close(bool early) {
    if (early)
      network_->record("closed", unit_, {{"early", true}});
    else
      network_->record("closed", unit_);
    if (onClosed) onClosed();
  }

 private:
  LocalAdNetwork* network_;
  std::string unit_;
  bool loading_ = false, loaded_ = false;
  double loadAt_ = 0;
};

LocalAdNetwork::LocalAdNetwork(Engine& engine, LocalAdSettings settings) : engine_(&engine), settings_(settings) {
  // The few videos asked for at once, walked every frame without growing.
  videos_.reserve(4);
  videoWalk_.reserve(4);
}
LocalAdNetwork::~LocalAdNetwork() = default;

void LocalAdNetwork::record(const char* event, const std::string& unit, std::vector<std::pair<std::string, TraceValue>> extra) {
  Trace& trace = engine_->trace();
  // Returns before the field list is built, so a disabled trace costs little.
  if (!trace.enabled()) return;
  std::vector<std::pair<std::string, TraceValue>> fields{{"event", event}, {"unit", unit}};
  fields.insert(fields.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  trace.record("ad", std::move(fields));
}

// The callback runs in the next frameUpdate, not inside this call. A second call before then
// replaces the first callback.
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
  if (!playing_ || countdownOver_) return 0.0f;
  return static_cast<float>(std::max(0.0, playingEndsAt_ - now_));
}

// Created on first need.
AdVideoOverlay& LocalAdNetwork::overlay() {
  if (!overlay_) overlay_ = &AdVideoOverlay::create(engine_->scene(), *this);
  return *overlay_;
}

// The end time and countdownOver_ must be set before updateOverlay(), which reads both through
// countdownLeft().
void LocalAdNetwork::startPlaying(std::shared_ptr<Video> video) {
  playing_ = std::move(video);
  playingEndsAt_ = now_ + settings_.videoSeconds;
  countdownOver_ = false;
  pauseGame();
  updateOverlay();
}

void LocalAdNetwork::updateOverlay() {
  // The floor avoids a division by zero for a video of no length. With 30 s and 20 s left, 10 s
  // have played and the progress is 1 - 20/30, about 0.33.
  const float length = std::max(settings_.videoSeconds, 1e-3f);
  const float left = countdownLeft();
  const float played = length - left;
  overlay().showPlaying(left, 1.0f - left / length, played, played + 1e-4f >= settings_.closeControlSeconds);
}

// Must not run twice without resumeGame() between, or the saved time scale would be 0; show()
// ensures this by refusing while a video plays. mutedAudio_ notes whether the audio was paused
// here, so sound that was already paused stays paused afterwards.
void LocalAdNetwork::pauseGame() {
  Clock& clock = engine_->clock();
  savedTimeScale_ = clock.timeScale();
  clock.setTimeScale(0.0f);
  AudioBackend* audio = engine_->module<AudioBackend>();
  mutedAudio_ = audio && !audio->paused();
  if (mutedAudio_) audio->pauseAll();
}

void LocalAdNetwork::resumeGame() {
  engine_->clock().setTimeScale(savedTimeScale_);
  if (AudioBackend* audio = engine_->module<AudioBackend>(); audio && mutedAudio_) audio->resumeAll();
  mutedAudio_ = false;
}

// The guard gives the reward once per showing. countdownOver_ is set before earn(), so a callback
// that closes the video at once is not recorded as closing it early.
void LocalAdNetwork::finishCountdown() {
  if (!playing_ || countdownOver_) return;
  countdownOver_ = true;
  if (overlay_) overlay_->showEnded();
  playing_->earn();
}

void LocalAdNetwork::closeVideo() {
  if (!playing_) return;
  // The local pointer keeps the video alive through its own onClosed callback, and the emptied
  // playing_ lets that callback show another video.
  std::shared_ptr<Video> video = std::move(playing_);
  playing_.reset();
  if (overlay_) overlay_->hide();
  // The game runs again before it hears of the close, as it would coming back from a real video.
  resumeGame();
  video->close(!countdownOver_);
}

void LocalAdNetwork::frameUpdate(Engine& engine) {
  // Unscaled time is needed because pauseGame() sets the time scale to 0, which would freeze the
  // countdown.
  now_ += engine.clock().unscaledDeltaTime();
  if (pendingInit_) {
    // Moved out before the call, so the callback may call initialize() again without its new
    // request being cleared.
    auto done = std::move(pendingInit_);
    pendingInit_ = nullptr;
    done();
  }
  videos_.erase(std::remove_if(videos_.begin(), videos_.end(), [](const std::weak_ptr<Video>& w) { return w.expired(); }),
                videos_.end());
  // A load that completes may ask for another video: walk a copy, kept so it allocates once.
  videoWalk_.assign(videos_.begin(), videos_.end());
  // lock() skips videos released during this walk and holds the current one while its callbacks
  // run.
  for (const auto& w : videoWalk_)
    if (auto v = w.lock()) v->updateLoad(now_);
  videoWalk_.clear();
  if (!playing_) return;
  // A video whose overlay is gone can be neither seen nor closed by the player: it ends.
  if (!overlay_) return closeVideo();
  // The ended video stays up until closeVideo() is called; its reward has already been given.
  if (countdownOver_) return;
  if (now_ + 1e-9 >= playingEndsAt_)
    finishCountdown();
  else
    updateOverlay();
}

}  // namespace bd
