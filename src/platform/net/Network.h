#pragma once

namespace engine {

// Whether the machine can reach a network at all. The loopback interface counts: the
// content server may run on this machine.
class Network {
 public:
  // True when some network interface is up, unless offline is forced.
  static bool IsConnected();
  // For the --offline flag and for tests.
  static void SetForcedOffline(bool offline);
  static bool IsForcedOffline();
};

}  // namespace engine
