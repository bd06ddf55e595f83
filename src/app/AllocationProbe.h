#pragma once

namespace tovo {

// With TOVO_ALLOC_PROBE=1 and the counting library preloaded (LD_PRELOAD of
// libtovo-alloc-probe.so, built beside the benchmarks), the frame loop marks each frame
// of play, and the library counts the heap allocations made between the marks and
// prints them per frame when the game ends. Without the variable nothing is looked up.
class AllocationProbe {
 public:
  AllocationProbe();
  bool active() const { return begin_ != nullptr; }
  // Around one whole frame (update and drawing): begun when it starts in play, counted
  // when it also ends in play.
  void FrameBegins(bool playing) const;
  void FrameEnds(bool playing, bool drawn) const;

 private:
  using Begin = void (*)();
  using End = void (*)(int counted, int drawn);
  Begin begin_ = nullptr;
  End end_ = nullptr;
};

}  // namespace tovo
