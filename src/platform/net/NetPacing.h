#pragma once

namespace engine {

// Keeps a virtual clock from outrunning real network I/O. Under a fixed-step clock a
// headless run can play many virtual seconds per real second, so a loopback answer that
// takes a few real milliseconds would look like a stall of whole seconds to the loaders'
// time-outs. Called once per frame by headless frame loops.
class NetPacing {
 public:
  // While a request or other background work is pending, holds the frame to about `frameSeconds` of real time
  // (counting the time the frame itself took); otherwise returns at once.
  static void PaceFrame(double frameSeconds);
};

}  // namespace engine
