#pragma once
// The device over SDL: addresses open through SDL_OpenURL (no shell); the network counts as
// reachable when any interface other than loopback is up with an address.
#include "platform/input/device.h"

namespace bd {

class SdlDevice : public Device {
 public:
  using Device::Device;

 protected:
  bool probeNetwork() const override;
  bool openWithSystem(const std::string& address) override;
};

// Whether any non-loopback network interface is up with an IPv4 or IPv6 address.
bool anyNetworkInterfaceUp();

}  // namespace bd
