#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace songgen {

// Rewrites the stream serial number of every page of a single-stream Ogg file and fixes
// the page checksums. libsndfile picks the serial at random; a fixed one makes the same
// song encode to the same bytes every time.
class OggPages {
 public:
  // False (bytes untouched from the first bad page on) when the data is not a clean
  // sequence of Ogg pages.
  static bool SetSerial(std::vector<uint8_t>& bytes, uint32_t serial);
  static uint32_t Checksum(const uint8_t* data, size_t size);
};

}  // namespace songgen
