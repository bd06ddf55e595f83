#pragma once

#include <cstdint>
#include <vector>

namespace audiotest {

// Encodes interleaved float samples in memory with libsndfile, so decoder tests
// need no files. `format` is a libsndfile major|minor format; empty on failure.
std::vector<uint8_t> Encode(const std::vector<float>& samples, int channels, int frequency,
                            int format);

// `seconds` of a sine at `hz`, the same in every channel, at amplitude 0.5.
std::vector<float> Sine(double seconds, double hz, int channels, int frequency);

}  // namespace audiotest
