#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songgen {

// Encodes interleaved float samples as Ogg Vorbis in memory through libsndfile, the
// library the game decodes with. The result is the same bytes for the same samples.
class OggVorbisEncoder {
 public:
  struct Options {
    int channels = 2;
    int sampleRate = 44100;
    double quality = 0.5;  // 0 smallest .. 1 best
    std::string title;
    uint32_t serial = 0x546F766Fu;
  };

  // Empty, with `error` set, when the encoder refuses.
  static std::vector<uint8_t> Encode(const std::vector<float>& samples, const Options& options,
                                     std::string& error);
};

}  // namespace songgen
