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

}  // namespace bd
