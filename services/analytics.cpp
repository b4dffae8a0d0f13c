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
    Ref<Analytics> self = this;
    client->requestTrackingAuthorization([self](TrackingAnswer answer) {
      if (!self) return;
      switch (answer) {
        case TrackingAnswer::NotDetermined: self->onNotDetermined(); break;
        case TrackingAnswer::Restricted: self->onRestricted(); break;
        case TrackingAnswer::Denied: self->onDenied(); break;
        case TrackingAnswer::Authorized: self->onAuthorized(); break;
      }
    });
  } else {
    startClient();
  }
}

void Analytics::startClient() {
  if (AnalyticsClient* client = engine().module<AnalyticsClient>()) client->initialize();
}

void Analytics::onNotDetermined() { startClient(); }
void Analytics::onRestricted() { startClient(); }
void Analytics::onDenied() { startClient(); }
void Analytics::onAuthorized() { startClient(); }

}  // namespace bd
