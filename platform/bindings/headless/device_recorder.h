#pragma once
// The headless device: never opens anything, keeps every address handed to it; the network is
// reachable unless a test or scenario says otherwise.
#include <string>
#include <vector>

#include "platform/input/device.h"

namespace bd {

class HeadlessDevice : public Device {
 public:
  using Device::Device;
  // Addresses that passed the filter, in order.
  const std::vector<std::string>& opened() const { return opened_; }
  // What the "system" reports when no override is set.
  bool systemOnline = true;

 protected:
  bool probeNetwork() const override { return systemOnline; }
  bool openWithSystem(const std::string& address) override {
    opened_.push_back(address);
    return true;
  }

 private:
  std::vector<std::string> opened_;
};

}  // namespace bd
