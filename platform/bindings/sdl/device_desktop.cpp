// SDL device: SDL_OpenURL for addresses, getifaddrs for reachability.
#include "platform/bindings/sdl/device_desktop.h"

#include <SDL.h>

#if defined(__unix__) || defined(__APPLE__)
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#define BD_HAVE_IFADDRS 1
#endif

#include "platform/core/log.h"

namespace bd {

bool anyNetworkInterfaceUp() {
#if defined(BD_HAVE_IFADDRS) && !defined(__EMSCRIPTEN__)
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const int family = i->ifa_addr->sa_family;
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
#else
  // No interface list here (the browser): the page itself came over the network.
  return true;
#endif
}

bool SdlDevice::probeNetwork() const { return anyNetworkInterfaceUp(); }

bool SdlDevice::openWithSystem(const std::string& address) {
  if (SDL_OpenURL(address.c_str()) != 0) {
    logLine("device: could not open '" + address + "': " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace bd
