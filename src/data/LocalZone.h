#pragma once

#include <cstdint>

namespace tovo {

// The device's time zone as the C library reports it (TZ honoured), in ticks.
class LocalZone {
 public:
  // The two offsets a wall-clock reading can have: equal for an ordinary reading;
  // different when the clocks go back and the reading happens twice (`first` is the
  // offset of the earlier instant). A reading skipped when the clocks go forward
  // gets the offset in effect before the jump.
  struct WallClockOffsets {
    int64_t first = 0;
    int64_t second = 0;
  };

  static int64_t OffsetAtUtc(int64_t utcTicks);
  static WallClockOffsets OffsetsAtLocal(int64_t localTicks);
};

}  // namespace tovo
