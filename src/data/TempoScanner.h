#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace tovo {

// Estimates a song's tempo from its samples, for songs that come without beat
// data: a loudness curve of short blocks, its rises, and a score for every whole
// tempo from MIN_BPM to MAX_BPM by how strongly the rises repeat at it. The
// arithmetic is single precision in a fixed order so that a song always gets the
// same tempo, whatever the machine or the number of threads.
class TempoScanner {
 public:
  static constexpr int MIN_BPM = 60;
  static constexpr int MAX_BPM = 400;
  static constexpr int BASE_FREQUENCY = 44100;
  static constexpr int BASE_CHANNELS = 2;
  static constexpr int BASE_SPLIT_SAMPLE_SIZE = 2205;
  static constexpr int kCandidates = MAX_BPM - MIN_BPM + 1;

  struct BpmMatchData {
    int bpm = 0;
    float match = 0.0f;
  };

  // Entry k holds tempo MIN_BPM + k and its score from the last search.
  static std::array<BpmMatchData, kCandidates> bpmMatchDatas;

  // Threads that score the candidates; 0 uses every core.
  static int threadCount;

  // The tempo in beats per minute, MIN_BPM..MAX_BPM; -1 without a clip; 0 (with a
  // log line) when the analysis fails.
  static int AnalyzeBpm(const std::shared_ptr<engine::AudioClip>& clip);
  static int AnalyzeBpm(const engine::AudioClip* clip);

  // Block size in sample values for a clip's rate and channel count.
  static int SplitSampleSize(int frequency, int channels);

  // The normalised loudness of each block of `splitFrameSize` values. `frequency`
  // and `channels` are not used. With no samples or a block size below 1 it
  // returns nothing and, when asked, says why in `failure`.
  static std::vector<float> CreateVolumeArray(std::span<const float> allSamples, int frequency,
                                              int channels, int splitFrameSize,
                                              std::string* failure = nullptr);

  // The best-scoring tempo; ties go to the lower one. Candidates are scored in
  // parallel or one by one with the same result to the last bit.
  static int SearchBpm(std::span<const float> volumeArr, int frequency, int splitFrameSize);
  static int SearchBpm(std::span<const float> volumeArr, int frequency, int splitFrameSize,
                       bool parallel);
};

}  // namespace tovo
