#pragma once

#include <span>
#include <vector>

namespace tovo {

// Which beat intervals a song's onsets favour: how well the onsets repeat at each
// interval and its multiples (the autocorrelation of the onset strength), weighed by
// a log-normal prior around 120 bpm. The beat search adds these log weights at
// every beat, which keeps it on the musical beat rather than its double or half.
struct TempoPrior {
  int minInterval = 0;            // shortest beat interval, in frames
  int maxInterval = 0;            // longest beat interval, in frames
  std::vector<double> logWeight;  // per interval from minInterval, at most 0
  int bestInterval = 0;           // the most favoured interval
  double frameRate = 0.0;         // envelope frames per second

  // No song's beat is slower: a slower pulse is every other beat of one twice as fast.
  static constexpr double kMinBpm = 65.0;
  static constexpr double kMaxBpm = 195.0;

  // The tempo range is kMinBpm..kMaxBpm unless given: a learned activation, which marks
  // the beat itself rather than every onset, can be searched over a wider one.
  static TempoPrior Estimate(std::span<const float> strength, double frameRate, double minBpm = kMinBpm,
                             double maxBpm = kMaxBpm);
};

}  // namespace tovo
