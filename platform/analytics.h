#pragma once
// The analytics client: initialisation, and on iOS the request for tracking authorisation.
#include <functional>
#include <string>

#include "platform/engine.h"

namespace bd {

enum class TrackingAnswer { NotDetermined, Restricted, Denied, Authorized };
const char* trackingAnswerName(TrackingAnswer a);

class AnalyticsClient : public Module {
 public:
  virtual void initialize() = 0;
  virtual bool initialized() const = 0;
  // Asks the player; the listener gets one of the four answers later, on the main thread.
  virtual void requestTrackingAuthorization(std::function<void(TrackingAnswer)> listener) = 0;
};

// The local client: initialising and each authorisation answer append a JSON line to its event
// file (in the user-data folder); the authorisation prompt is
// answered on the next frame with the configured answer. Traced as {"kind":"analytics",...}.
class LocalAnalytics : public AnalyticsClient {
 public:
  LocalAnalytics(Engine& engine, std::string eventFile, TrackingAnswer answer = TrackingAnswer::Authorized);
  void initialize() override;
  bool initialized() const override { return initialized_; }
  void requestTrackingAuthorization(std::function<void(TrackingAnswer)> listener) override;
  void frameUpdate(Engine&) override;
  TrackingAnswer answer;

 private:
  void append(const std::string& event);
  Engine* engine_;
  std::string eventFile_;
  bool initialized_ = false;
  std::function<void(TrackingAnswer)> pending_;
};

}  // namespace bd
