#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/SampleBuffer.h"

namespace engine {

// A sound held in memory: interleaved float samples, any rate and channel count.
// Clips are shared (std::shared_ptr) between the loader, the game and the sources
// that play them. Write a clip's samples before a playing source reads them: the
// mixer does not lock the sample data.
class AudioClip {
 public:
  static constexpr int kMaxChannels = 32;
  static constexpr int kMinFrequency = 1000;
  static constexpr int kMaxFrequency = 384000;

  // A silent clip of `frames` sample frames; nullptr (with a log line) when the
  // shape is out of range or the memory cannot be had.
  static std::shared_ptr<AudioClip> Create(std::string name, int64_t frames, int channels,
                                           int frequency);
  // Takes ownership of already interleaved samples; a partial last frame is dropped.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples,
                                                int channels, int frequency);
  // Takes the buffer a decoder wrote, without copying it.
  static std::shared_ptr<AudioClip> FromBuffer(std::string name, SampleBuffer samples, int channels,
                                               int frequency);
  // A song played from its file: no samples in memory, only its shape and length. Each
  // source that plays it reads the file through a stream of its own (AudioStream).
  static std::shared_ptr<AudioClip> Streamed(std::string name, std::filesystem::path path, int64_t frames,
                                             int channels, int frequency);

  bool streamed() const { return streamed_; }
  // The file a streamed clip plays; empty for a clip in memory.
  const std::filesystem::path& streamPath() const { return streamPath_; }

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames per channel.
  int64_t samples() const { return frames_; }
  int64_t frames() const { return frames_; }
  double length() const { return static_cast<double>(frames_) / frequency_; }

  // Copies out.size() values starting at frame `offsetFrames`; values past the
  // end (and every value of a streamed clip) read as 0. Returns the number of values that came from the clip.
  size_t GetData(std::span<float> out, int64_t offsetFrames) const;
  size_t GetData(float* out, size_t valueCount, int64_t offsetFrames) const {
    return GetData(std::span<float>(out, valueCount), offsetFrames);
  }
  // Writes values starting at frame `offsetFrames`; values that would land past
  // the end are dropped. Returns the number written.
  size_t SetData(std::span<const float> in, int64_t offsetFrames);
  size_t SetData(const float* in, size_t valueCount, int64_t offsetFrames) {
    return SetData(std::span<const float>(in, valueCount), offsetFrames);
  }

  // Empty for a streamed clip.
  std::span<const float> data() const { return data_.span(); }
  std::span<float> data() { return data_.span(); }

 private:
  AudioClip(std::string name, SampleBuffer samples, int channels, int frequency);

  std::string name_;
  SampleBuffer data_;
  int channels_;
  int frequency_;
  int64_t frames_;
  bool streamed_ = false;
  std::filesystem::path streamPath_;
};

}  // namespace engine
