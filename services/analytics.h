#pragma once
// Starts the analytics client with the game scene; on iOS it asks for tracking authorisation first.
#include "platform/services/analytics.h"
#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Analytics : public Behaviour {
  BD_COMPONENT(Analytics)
 public:
  static void describe(Describer<Analytics>& d);
  void onStart() override;
  // The four answers of the authorisation prompt; each starts the client.
  void onNotDetermined();
  void onRestricted();
  void onDenied();
  void onAuthorized();

 private:
  void startClient();
  void onTrackingAnswer(TrackingAnswer answer);
};

}  // namespace bd
