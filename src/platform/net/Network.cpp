/*
 * Tells whether some network interface is flagged as up by walking the system's interface list
 * anew on each call, while an atomic flag can force the answer to false.
 */
#include "platform/net/Network.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/engine/Log.h"

namespace engine {
namespace {

std::atomic<bool> forcedOffline{false};

}  // namespace

bool Network::IsConnected() {
  if (forcedOffline.load(std::memory_order_relaxed)) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    Log::Format("Network: cannot list the network interfaces: {}", std::strerror(errno));
    return false;
  }
  bool up = false;
  // The first interface that is up settles the answer; an empty list leaves it false.
  for (const ifaddrs* entry = list; entry && !up; entry = entry->ifa_next) {
    up = (entry->ifa_flags & IFF_UP) != 0;
  }
  freeifaddrs(list);
  return up;
}

void Network::SetForcedOffline(bool offline) { forcedOffline.store(offline, std::memory_order_relaxed); }

bool Network::IsForcedOffline() { return forcedOffline.load(std::memory_order_relaxed); }

}  // namespace engine
