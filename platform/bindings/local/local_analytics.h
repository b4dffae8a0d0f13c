#pragma once
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/services/analytics.h"

namespace bd {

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
