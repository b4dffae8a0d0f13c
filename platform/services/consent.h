#pragma once
// Ad consent: the consent flags of the ad network's two mediation partners.
#include <memory>
#include <string>

#include "platform/engine.h"

namespace bd {

class AdConsent : public Module {
 public:
  // The first partner's user-consent flag.
  virtual void setUserConsent(bool given) = 0;
  // The second partner's GDPR consent flag.
  virtual void setGdprConsent(bool given) = 0;
  virtual bool userConsent() = 0;
  virtual bool gdprConsent() = 0;
};

}  // namespace bd
