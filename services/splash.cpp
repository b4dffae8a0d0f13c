/*
 * Goes straight to the game scene when the stored Accept flag is 1; otherwise shows the popup and
 * leaves the scene change to Accept().
 */
#include "services/splash.h"

#include "keys/stored_keys.h"
#include "platform/services/consent.h"
#include "platform/input/device.h"
#include "platform/engine.h"

namespace bd {

BD_REGISTER(Splash)

namespace {
constexpr int kGameScene = 1;
}

void Splash::describe(Describer<Splash>& d) {
  d.field("privacyPopup", &Splash::privacyPopup).field("link", &Splash::link);
  d.op("Accept", &Splash::Accept).op("PrivayPolicy", &Splash::PrivayPolicy);
}

void Splash::onStart() {
  if (engine().store().getInt(keys::Accept) == 1) {
    privacyPopup->setActive(false);
    engine().loadScene(kGameScene);
  } else {
    privacyPopup->setActive(true);
  }
}

void Splash::Accept() {
  Device* device = engine().module<Device>();
  // When offline the tap does nothing and the popup stays; without a Device module the check is
  // skipped.
  if (device && !device->networkReachable()) return;
  if (AdConsent* consent = engine().module<AdConsent>()) {
    consent->setUserConsent(true);
    consent->setGdprConsent(true);
  }
  // Stored before the game scene loads, because RequestRewarded() asks for no ad without it.
  engine().store().setInt(keys::Accept, 1);
  engine().loadScene(kGameScene);
}

void Splash::PrivayPolicy() {
  if (Device* device = engine().module<Device>()) device->openUrl(link);
}

}  // namespace bd
