#pragma once

namespace engine {

// Work running off the main thread that a frame is waiting to hear from (a decode, for
// instance). Headless frame loops on a virtual clock hold their frames to real time while
// any is pending, so the work is not outrun by virtual time-outs.
class PendingWork {
 public:
  static void Add();
  static void Remove();
  static int Count();
};

}  // namespace engine
