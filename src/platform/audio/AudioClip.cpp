/*
 * Makes clips through factories that check the shape before the private constructor runs and
 * return nullptr on refusal. Clips in memory own an interleaved buffer of whole frames; streamed
 * ones carry only a shape, a length and a path. GetData and SetData turn a frame offset into a
 * value index and clamp it to the buffer.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <new>

#include "platform/engine/Log.h"

namespace engine {
namespace {

// Zero frames is allowed. FromSamples and FromBuffer pass 0 because their length follows from the
// data.
bool ShapeIsValid(const std::string& name, int64_t frames, int channels, int frequency) {
  if (frames >= 0 && channels >= 1 && channels <= AudioClip::kMaxChannels &&
      frequency >= AudioClip::kMinFrequency && frequency <= AudioClip::kMaxFrequency) {
    return true;
  }
  Log::Format("AudioClip: cannot make \"{}\" with {} frames, {} channels at {} Hz", name, frames,
              channels, frequency);
  return false;
}

}  // namespace

// Divides by channels, so the shape must be checked first. The count reads data_, which is
// declared before frames_ and so already filled.
AudioClip::AudioClip(std::string name, SampleBuffer samples, int channels, int frequency)
    : name_(std::move(name)),
      data_(std::move(samples)),
      channels_(channels),
      frequency_(frequency),
      frames_(static_cast<int64_t>(data_.size()) / channels) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int64_t frames, int channels,
                                             int frequency) {
  if (!ShapeIsValid(name, frames, channels, frequency)) return nullptr;
  SampleBuffer samples;
  if (!samples.AllocateZeroed(static_cast<size_t>(frames) * static_cast<size_t>(channels))) {
    Log::Format("AudioClip: out of memory for \"{}\" ({} frames)", name, frames);
    return nullptr;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(samples), channels, frequency));
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples,
                                                  int channels, int frequency) {
  if (!ShapeIsValid(name, 0, channels, frequency)) return nullptr;
  // Seven values in stereo become 6, three whole frames.
  const size_t count = samples.size() - samples.size() % static_cast<size_t>(channels);
  SampleBuffer buffer;
  if (!buffer.Reserve(count)) {
    Log::Format("AudioClip: out of memory for \"{}\" ({} values)", name, count);
    return nullptr;
  }
  std::copy_n(samples.data(), count, buffer.data());
  // Reserve only made room; the size is set once the values are in.
  buffer.SetSize(count);
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(buffer), channels, frequency));
}

std::shared_ptr<AudioClip> AudioClip::FromBuffer(std::string name, SampleBuffer samples, int channels,
                                                 int frequency) {
  if (!ShapeIsValid(name, 0, channels, frequency)) return nullptr;
  samples.SetSize(samples.size() - samples.size() % static_cast<size_t>(channels));
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(samples), channels, frequency));
}

std::shared_ptr<AudioClip> AudioClip::Streamed(std::string name, std::filesystem::path path, int64_t frames,
                                               int channels, int frequency) {
  if (!ShapeIsValid(name, frames, channels, frequency)) return nullptr;
  std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), SampleBuffer{}, channels, frequency));
  // The constructor counted 0 frames from the empty buffer, so the real length is set here.
  clip->frames_ = frames;
  clip->streamed_ = true;
  clip->streamPath_ = std::move(path);
  return clip;
}

size_t AudioClip::GetData(std::span<float> out, int64_t offsetFrames) const {
  const int64_t total = static_cast<int64_t>(data_.size());
  // The clamp to total matters for a streamed clip, whose frames_ is above zero while its buffer
  // is empty.
  const int64_t start = std::min(std::clamp<int64_t>(offsetFrames, 0, frames_) * channels_, total);
  const int64_t wanted = static_cast<int64_t>(out.size());
  // In a stereo clip of 10 frames, asking for 6 values at frame 8 starts at value 16, copies 4 and
  // zeroes 2.
  const int64_t copied = std::clamp<int64_t>(total - start, 0, wanted);
  std::copy_n(data_.data() + start, copied, out.begin());
  std::fill(out.begin() + copied, out.end(), 0.0f);
  return static_cast<size_t>(copied);
}

size_t AudioClip::SetData(std::span<const float> in, int64_t offsetFrames) {
  const int64_t total = static_cast<int64_t>(data_.size());
  // A negative offset writes from frame 0 without skipping any input.
  const int64_t start = std::min(std::clamp<int64_t>(offsetFrames, 0, frames_) * channels_, total);
  const int64_t written = std::clamp<int64_t>(total - start, 0, static_cast<int64_t>(in.size()));
  std::copy_n(in.begin(), written, data_.data() + start);
  return static_cast<size_t>(written);
}

}  // namespace engine
