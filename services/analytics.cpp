/*
 * Initialises the analytics client, on iOS only after the tracking prompt has been answered. Each
 * answer ends in startClient(), so the prompt decides when the client starts, not whether it does.
 * Without a Device module the platform counts as not iOS and the client starts at once.
 */
#include "services/analytics.h"

#include "platform/input/device.h"
#include "platform/engine.h"

namespace bd {

BD_REGISTER(Analytics)

void Analytics::describe(Describer<Analytics>&) {}

void Analytics::onStart() {
  AnalyticsClient* client = engine().module<AnalyticsClient>();
  if (!client) return;
  Device* device = engine().module<Device>();
  if (device && device->platform() == OsPlatform::IOS) {
    client->requestTrackingAuthorization(whileAlive(*this, &Analytics::onTrackingAnswer));
  } else {
    startClient();
  }
}

void Analytics::onTrackingAnswer(TrackingAnswer answer) {
  switch (answer) {
    case TrackingAnswer::NotDetermined: onNotDetermined(); break;
    case TrackingAnswer::Restricted: onRestricted(); break;
    case TrackingAnswer::Denied: onDenied(); break;
    case TrackingAnswer::Authorized: onAuthorized(); break;
  }
}

void Analytics::startClient() {
  // Looked up again, because the answer may arrive long after onStart().
  if (AnalyticsClient* client = engine().module<AnalyticsClient>()) client->initialize();
}

void Analytics::onNotDetermined() { startClient(); }
void Analytics::onRestricted() { startClient(); }
void Analytics::onDenied() { startClient(); }
void Analytics::onAuthorized() { startClient(); }

}  // namespace bd
