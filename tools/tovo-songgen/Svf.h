#pragma once

namespace songgen {

// A state-variable filter (trapezoidal form): stays stable while its cutoff moves every
// few samples, which the synth's filter envelopes and sweeps rely on.
class Svf {
 public:
  struct Out {
    float low;
    float band;
    float high;
  };

  // `q` 0.5 is soft, 0.707 flat, higher rings. Cutoffs are kept below Nyquist.
  void Set(double cutoffHz, double q, double sampleRate);
  Out Process(float in);
  float Low(float in) { return Process(in).low; }
  float Band(float in) { return Process(in).band; }
  float High(float in) { return Process(in).high; }
  void Reset() { ic1_ = ic2_ = 0.0f; }

 private:
  float a1_ = 1.0f, a2_ = 0.0f, a3_ = 0.0f, k_ = 1.414f;
  float ic1_ = 0.0f, ic2_ = 0.0f;
};

// One-pole smoothing filter: gentle tone shaping and DC removal.
class OnePole {
 public:
  void SetLowpass(double cutoffHz, double sampleRate);
  float Low(float in) {
    state_ += coef_ * (in - state_);
    return state_;
  }
  float High(float in) { return in - Low(in); }

 private:
  float coef_ = 1.0f;
  float state_ = 0.0f;
};

}  // namespace songgen
