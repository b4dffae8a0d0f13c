#pragma once
// The local stand-in for the ad network: rewarded videos shown on an overlay of its own.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/engine.h"
#include "platform/services/ads.h"

namespace bd {

// How the local network behaves: whether a video fills, and how long things take.
struct LocalAdSettings {
  bool fill = true;           // a load succeeds (while the device has a network and the unit is named)
  bool failNextShow = false;  // the next show of a loaded video reports a failure instead of playing
  bool failShows = false;     // every show of a loaded video reports a failure
  float loadSeconds = 1.0f;   // time to load a video
  float videoSeconds = 5.0f;  // the countdown; the reward is earned at its end
  float closeControlSeconds = 3.0f;  // into the video, the small close control appears
};

class AdVideoOverlay;

// The local stand-in for the ad network. A video loads after a moment (never offline, with no ad
// unit or with fill off: a load failure), and shows full-screen over the game on a canvas of its
// own: while it plays the game is paused (time scale 0), muted and gets no touches, a countdown
// runs in real seconds and earns the reward at its end, and then a close button appears. A small
// close control shows after the first seconds; closing before the end gives up the reward.
// Closing resumes the game and notifies, as does losing the overlay. Every notification is
// delivered in the frame update, on the main thread; every event is traced as
// {"kind":"ad","event":...,"unit":...}, an early close with "early":true.
class LocalAdNetwork : public AdNetwork {
 public:
  explicit LocalAdNetwork(Engine& engine, LocalAdSettings settings = {});
  ~LocalAdNetwork() override;
  void initialize(std::function<void()> completed) override;
  std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) override;
  void frameUpdate(Engine& engine) override;

  bool videoPlaying() const;
  // Real seconds left of the playing video's countdown (0 when it has ended or none plays).
  float countdownLeft() const;
  // Ends the playing video's countdown now: the reward is earned and the close button shows.
  void finishCountdown();
  // The player closes the playing video, before or after its countdown has ended (a scripted
  // close does not wait for the close control).
  void closeVideo();
  LocalAdSettings& settings() { return settings_; }

 private:
  class Video;
  void record(const char* event, const std::string& unit, std::vector<std::pair<std::string, TraceValue>> extra = {});
  void updateOverlay();
  void startPlaying(std::shared_ptr<Video> video);
  void pauseGame();
  void resumeGame();
  AdVideoOverlay& overlay();

  Engine* engine_;
  LocalAdSettings settings_;
  double now_ = 0;  // real seconds seen by the network (the game's clock stops while a video plays)
  std::vector<std::weak_ptr<Video>> videos_;
  std::vector<std::weak_ptr<Video>> videoWalk_;  // the videos a frame walks (a load may add one)
  std::shared_ptr<Video> playing_;
  double playingEndsAt_ = 0;
  bool countdownOver_ = false;
  std::function<void()> pendingInit_;
  float savedTimeScale_ = 1.0f;
  bool mutedAudio_ = false;
  Ref<AdVideoOverlay> overlay_;
};

}  // namespace bd
