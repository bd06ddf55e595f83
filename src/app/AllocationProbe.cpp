/*
 * Looks up two functions of a preloaded library by name, once, and passes the frame marks on
 * through the pointers.
 */
#include "app/AllocationProbe.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/engine/Log.h"

namespace tovo {

AllocationProbe::AllocationProbe() {
  const char* on = std::getenv("TOVO_ALLOC_PROBE");
  if (!on || std::strcmp(on, "1") != 0) return;
  begin_ = reinterpret_cast<Begin>(dlsym(RTLD_DEFAULT, "tovo_alloc_probe_begin"));
  end_ = reinterpret_cast<End>(dlsym(RTLD_DEFAULT, "tovo_alloc_probe_end"));
  // Both or neither: active() tests begin_ alone and so speaks for the pair.
  if (!begin_ || !end_) {
    begin_ = nullptr;
    end_ = nullptr;
    engine::Log::Write("Allocation probe asked for, but its library is not loaded (LD_PRELOAD libtovo-alloc-probe.so)");
    return;
  }
  engine::Log::Write("Allocation probe: counting the heap allocations of every frame of play");
}

void AllocationProbe::FrameBegins(bool playing) const {
  if (begin_ && playing) begin_();
}

void AllocationProbe::FrameEnds(bool playing, bool drawn) const {
  // Called out of play as well, with 0 for a frame not to be counted.
  if (end_) end_(playing ? 1 : 0, drawn ? 1 : 0);
}

}  // namespace tovo
