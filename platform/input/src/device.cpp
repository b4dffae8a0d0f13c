// Device: platform names, the address filter and the overridable answers.
#include "platform/input/device.h"

#include <cctype>

#include "platform/core/log.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace bd {
namespace {

// Folds ASCII letters so that schemes compare without regard to case.
std::string lower(std::string_view s) {
  std::string out(s);
  // The cast is needed because std::tolower is undefined for negative values other than EOF, which
  // bytes above 0x7f become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

const char* platformName(OsPlatform p) {
  switch (p) {
    case OsPlatform::Android: return "android";
    case OsPlatform::IOS: return "ios";
    case OsPlatform::Desktop: return "desktop";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "desktop";
}

std::optional<OsPlatform> parsePlatform(std::string_view name) {
  // Compares against platformName, so both directions share one spelling; the match is exact, and
  // "Android" yields nothing.
  for (OsPlatform p : {OsPlatform::Android, OsPlatform::IOS, OsPlatform::Desktop})
    if (name == platformName(p)) return p;
  return std::nullopt;
}

std::optional<bool> parseNetworkState(std::string_view name) {
  if (name == "online") return true;
  if (name == "offline") return false;
  return std::nullopt;
}

OsPlatform buildPlatform() {
#if defined(__ANDROID__)
  return OsPlatform::Android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
  return OsPlatform::IOS;
#else
  return OsPlatform::Desktop;
#endif
}

bool isOpenableAddress(std::string_view address) {
  // Bytes from 0x80 up pass; without the cast they would be negative where char is signed and be
  // refused as control characters.
  for (char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(address.substr(0, colon));
  const std::string_view rest = address.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    // A host must follow the two slashes.
    if (rest.substr(0, 2) != "//") return false;
    const std::string_view host = rest.substr(2);
    return !host.empty() && host.front() != '/' && host.front() != '?' && host.front() != '#';
  }
  if (scheme == "market" || scheme == "itms-apps") return !rest.empty();
  return false;
}

bool Device::openUrl(const std::string& address) {
  const bool allowed = isOpenableAddress(address);
  bool opened = false;
  if (!allowed)
    logLine("device: refused to open '" + address + "': only http, https, market and itms-apps addresses are opened");
  else
    opened = openWithSystem(address);
  // Refused addresses are recorded too, with opened false.
  engine_->trace().record("url", {{"address", address}, {"opened", opened}});
  return opened;
}

}  // namespace bd
