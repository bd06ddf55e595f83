#pragma once

#include <cstdint>

namespace hardening {

// How much memory this process holds right now.
class MemoryUse {
 public:
  // Resident set size in bytes.
  static int64_t Resident();
  // Bytes of heap blocks in use, as the allocator counts them: under AddressSanitizer its
  // own count, which leaves out freed blocks held in quarantine.
  static int64_t LiveHeap();
};

}  // namespace hardening
