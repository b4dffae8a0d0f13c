// The local analytics client: events go to a file of their own in the user-data folder.
#include <cstdio>

#include "platform/services/analytics.h"
#include "platform/core/log.h"
#include "platform/bindings/local/local_analytics.h"

namespace bd {

const char* trackingAnswerName(TrackingAnswer a) {
  switch (a) {
    case TrackingAnswer::NotDetermined: return "not-determined";
    case TrackingAnswer::Restricted: return "restricted";
    case TrackingAnswer::Denied: return "denied";
    case TrackingAnswer::Authorized: return "authorised";
  }
  return "?";
}

LocalAnalytics::LocalAnalytics(Engine& engine, std::string eventFile, TrackingAnswer a)
    : answer(a), engine_(&engine), eventFile_(std::move(eventFile)) {}

void LocalAnalytics::append(const std::string& event) {
  if (eventFile_.empty()) return;
  std::FILE* f = std::fopen(eventFile_.c_str(), "a");
  if (!f) {
    logLine("analytics: cannot write the event file '" + eventFile_ + "'");
    return;
  }
  // One JSON object a line; event names are the client's own words, never outside text.
  std::fprintf(f, "{\"event\":\"%s\",\"t\":%.3f}\n", event.c_str(), engine_->clock().time());
  std::fclose(f);
}

void LocalAnalytics::initialize() {
  initialized_ = true;
  engine_->trace().record("analytics", {{"action", "initialise"}});
  append("initialise");
}

void LocalAnalytics::requestTrackingAuthorization(std::function<void(TrackingAnswer)> listener) {
  pending_ = std::move(listener);
}

void LocalAnalytics::frameUpdate(Engine&) {
  if (!pending_) return;
  auto listener = std::move(pending_);
  pending_ = nullptr;
  engine_->trace().record("analytics", {{"action", "authorise"}, {"answer", trackingAnswerName(answer)}});
  append(std::string("authorise-") + trackingAnswerName(answer));
  listener(answer);
}

}  // namespace bd
