/*
 * Mixes a clip into a stereo buffer at a chosen speed, drawing a cubic through four neighbouring
 * clip frames for each output frame. Step turns pitch and the two sample rates into a fixed-point
 * increment, and Render picks the RenderLayout instance for the channel count, so mono and stereo
 * skip the general averaging loops. The caller keeps position between calls, which lets the next
 * block carry on at the exact fraction. Output is added to out, so the buffer must already hold
 * valid samples.
 */
#include "platform/audio/VoiceRenderer.h"

#include <cmath>

namespace engine {
namespace {

struct Frame {
  float l;
  float r;
};

// kChannels is 1 or 2 for the common layouts, 0 for anything wider: even channels
// are averaged to the left, odd ones to the right.
template <int kChannels>
inline Frame ReadFrame(const float* p, int channels) {
  if constexpr (kChannels == 1) {
    return {p[0], p[0]};
  } else if constexpr (kChannels == 2) {
    return {p[0], p[1]};
  } else {
    float l = 0.0f;
    float r = 0.0f;
    for (int c = 0; c < channels; c += 2) l += p[c];
    for (int c = 1; c < channels; c += 2) r += p[c];
    // With 3 channels, left averages channels 0 and 2 while right takes channel 1 alone.
    const int left = (channels + 1) / 2;
    const int right = channels / 2;
    return {l / static_cast<float>(left), r / static_cast<float>(right)};
  }
}

// Neighbours outside the clip: the loop's other end when looping, the first frame
// before the start, silence after the end.
template <int kChannels>
inline Frame EdgeFrame(const float* data, int64_t frames, int channels, int64_t index, bool loop) {
  if (index >= 0 && index < frames) return ReadFrame<kChannels>(data + index * channels, channels);
  if (loop) {
    // The remainder keeps the sign of index, so frames is added back: for 10 frames, -1 becomes 9.
    const int64_t wrapped = ((index % frames) + frames) % frames;
    return ReadFrame<kChannels>(data + wrapped * channels, channels);
  }
  if (index < 0) return ReadFrame<kChannels>(data, channels);
  return {0.0f, 0.0f};
}

// Passes through x0 at t = 0 and x1 at t = 1; the outer points only shape the slopes.
inline float Hermite(float xm1, float x0, float x1, float x2, float t) {
  const float c1 = 0.5f * (x1 - xm1);
  const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
  const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
  return ((c3 * t + c2) * t + c1) * t + x0;
}

template <int kChannels>
int RenderLayout(const float* data, int64_t count, int channels, uint64_t& position, uint64_t step, bool loop,
                 float gain, float* out, int frames) {
  // An empty clip must leave here, since end would be 0 and the modulo below would divide by it.
  if (count == 0) return loop ? frames : 0;
  const uint64_t end = static_cast<uint64_t>(count) << VoiceRenderer::kFractionBits;
  constexpr uint64_t kMask = VoiceRenderer::kOne - 1;
  constexpr float kScale = 1.0f / static_cast<float>(VoiceRenderer::kOne);

  for (int n = 0; n < frames; ++n) {
    if (position >= end) {
      if (!loop) return n;
      // A modulo, not one subtraction, because a large step can pass a short loop several times;
      // the fraction survives.
      position %= end;
    }
    const int64_t i = static_cast<int64_t>(position >> VoiceRenderer::kFractionBits);
    const float t = static_cast<float>(position & kMask) * kScale;
    Frame a, b, c, d;
    // All four frames lie inside the clip, so the edge checks can be skipped: with 10 frames, i
    // from 1 to 7.
    if (i >= 1 && i + 2 < count) {
      const float* p = data + (i - 1) * channels;
      a = ReadFrame<kChannels>(p, channels);
      b = ReadFrame<kChannels>(p + channels, channels);
      c = ReadFrame<kChannels>(p + 2 * channels, channels);
      d = ReadFrame<kChannels>(p + 3 * channels, channels);
    } else {
      a = EdgeFrame<kChannels>(data, count, channels, i - 1, loop);
      b = EdgeFrame<kChannels>(data, count, channels, i, loop);
      c = EdgeFrame<kChannels>(data, count, channels, i + 1, loop);
      d = EdgeFrame<kChannels>(data, count, channels, i + 2, loop);
    }
    out[2 * n] += gain * Hermite(a.l, b.l, c.l, d.l, t);
    out[2 * n + 1] += gain * Hermite(a.r, b.r, c.r, d.r, t);
    position += step;
  }
  return frames;
}

}  // namespace

uint64_t VoiceRenderer::Step(double pitch, int clipRate, int deviceRate) {
  // Written as a negation so that a NaN pitch is refused too. A step of 0 leaves position where it
  // is.
  if (!(pitch > 0.0) || clipRate <= 0 || deviceRate <= 0) return 0;
  // At pitch 1, a 44100 Hz clip on a 48000 Hz device gives 0.91875 × 2^32, rounded to 3946001203.
  return static_cast<uint64_t>(
      std::llround(pitch * clipRate / deviceRate * static_cast<double>(kOne)));
}

int VoiceRenderer::Render(const AudioClip& clip, uint64_t& position, uint64_t step, bool loop,
                          float gain, float* out, int frames) {
  return Render(clip.data().data(), clip.frames(), clip.channels(), position, step, loop, gain, out, frames);
}

int VoiceRenderer::Render(const float* data, int64_t count, int channels, uint64_t& position, uint64_t step,
                          bool loop, float gain, float* out, int frames) {
  switch (channels) {
    case 1:
      return RenderLayout<1>(data, count, channels, position, step, loop, gain, out, frames);
    case 2:
      return RenderLayout<2>(data, count, channels, position, step, loop, gain, out, frames);
    default:
      return RenderLayout<0>(data, count, channels, position, step, loop, gain, out, frames);
  }
}

}  // namespace engine
