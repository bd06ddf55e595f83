#pragma once

#include <cstdint>

#include "platform/audio/AudioClip.h"

namespace engine {

// Resamples a clip into the stereo mix with 4-point cubic Hermite interpolation.
// Positions are clip frames in 32.32 fixed point, so a run of N output frames
// moves the position by exactly N × step.
class VoiceRenderer {
 public:
  static constexpr int kFractionBits = 32;
  static constexpr uint64_t kOne = uint64_t{1} << kFractionBits;

  // Fixed-point clip frames per output frame.
  static uint64_t Step(double pitch, int clipRate, int deviceRate);

  // Adds up to `frames` output frames into interleaved stereo `out`, scaled by
  // `gain`. Returns the frames rendered: fewer than asked only when a clip that
  // does not loop ran out, and then `position` is past its end.
  static int Render(const AudioClip& clip, uint64_t& position, uint64_t step, bool loop, float gain,
                    float* out, int frames);
  // The same over `count` interleaved frames of `channels` at `data`.
  static int Render(const float* data, int64_t count, int channels, uint64_t& position, uint64_t step, bool loop,
                    float gain, float* out, int frames);
};

}  // namespace engine
