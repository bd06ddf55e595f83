// Reachability in the browser: what the page knows (navigator.onLine).
#include <emscripten.h>

#include <atomic>

#include "platform/net/Network.h"

namespace engine {
namespace {

std::atomic<bool> forcedOffline{false};

// Only an explicit false from the browser counts as offline; a missing navigator or an undefined
// onLine reads as connected.
EM_JS(int, tovo_page_online, (), { return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0; });

}  // namespace

bool Network::IsConnected() {
  // The forced flag wins, and the page is not asked.
  if (forcedOffline.load(std::memory_order_relaxed)) return false;
  return tovo_page_online() != 0;
}

void Network::SetForcedOffline(bool offline) { forcedOffline.store(offline, std::memory_order_relaxed); }

bool Network::IsForcedOffline() { return forcedOffline.load(std::memory_order_relaxed); }

}  // namespace engine
