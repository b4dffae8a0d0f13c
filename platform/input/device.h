#pragma once
// The device: which operating system the game runs on, whether the network is reachable, and
// opening an address with the system's handler. The engine holds one Device module (the SDL
// binding, or the headless recorder). Both answers can be overridden for testing the branches
// (command line: --platform android|ios|desktop, --network online|offline).
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace bd {

enum class OsPlatform { Android, IOS, Desktop };

// "android", "ios", "desktop".
const char* platformName(OsPlatform p);
std::optional<OsPlatform> parsePlatform(std::string_view name);
// "online" -> true, "offline" -> false.
std::optional<bool> parseNetworkState(std::string_view name);
// The system this build targets.
OsPlatform buildPlatform();
// Whether an address may be handed to the system: http://host..., https://host..., market:...
// and itms-apps:... (store pages), with no spaces or control characters.
bool isOpenableAddress(std::string_view address);

class Device : public Module {
 public:
  explicit Device(Engine& engine) : engine_(&engine) {}

  OsPlatform platform() const { return platform_.value_or(buildPlatform()); }
  void overridePlatform(std::optional<OsPlatform> p) { platform_ = p; }

  // The override if one is set, else what the system reports.
  bool networkReachable() const { return network_.has_value() ? *network_ : probeNetwork(); }
  // Fixes the answer (nothing: ask the system again); may change at any time.
  void overrideNetwork(std::optional<bool> reachable) { network_ = reachable; }

  // Opens an http, https or store address with the system's handler; anything else is refused
  // with a log line. Records {"kind":"url","address":...,"opened":bool} in the trace. Returns
  // whether the address was handed over and the system accepted it.
  bool openUrl(const std::string& address);

 protected:
  virtual bool probeNetwork() const = 0;
  // Hands an already checked address to the system; false (with a log line) when it fails.
  virtual bool openWithSystem(const std::string& address) = 0;

 private:
  Engine* engine_;
  std::optional<OsPlatform> platform_;
  std::optional<bool> network_;
};

}  // namespace bd
