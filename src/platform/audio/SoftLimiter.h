#pragma once

namespace engine {

// Keeps a summed mix inside [-1, 1] without harsh clipping: a gain that drops at
// once when a block peaks above full scale and recovers over a fraction of a
// second, then a smooth knee over the last tenth of the range. Quiet material
// passes through bit for bit; NaN and infinite samples become silence.
class SoftLimiter {
 public:
  static constexpr float kKnee = 0.9f;

  void Process(float* stereo, int frames, int sampleRate);
  float gain() const { return 1.0f - reduction_; }
  void Reset() { reduction_ = 0.0f; }

 private:
  float reduction_ = 0.0f;
};

}  // namespace engine
