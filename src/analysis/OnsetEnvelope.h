#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovo {

// How strongly new sound starts in each 10 ms step of a mono signal: spectral flux of
// log-compressed, adaptively whitened mel bands. Soft and loud passages, thin and
// dense mixes come out on one 0..1 scale, so the beat search sees every onset.
struct OnsetEnvelope {
  std::vector<float> strength;  // one value per hop, 0..1
  std::vector<float> bass;      // the same for the bass bands alone (kicks and bass notes)
  std::vector<float> full;      // the same over all bands, the bass no more than its share
  double frameRate = 0.0;       // hops per second
  int hop = 0;                  // samples per hop
  double riseDelay = 0.0;       // frames from the start of a sound to the peak of its onset
  int firstSound = 0;           // first hop that is not silence
  int lastSound = -1;           // last hop that is not silence; -1 for a silent signal

  // The same envelope to the last bit whatever `threads` is (0 or 1: this thread only).
  static OnsetEnvelope Compute(std::span<const float> mono, int frequency, int threads);

  // The envelope of a signal fed a piece at a time, the same as Compute gives for the
  // whole: it keeps the band levels of every hop (about 100 a second) and only the
  // samples the next spectra reach, never the signal.
  class Builder {
   public:
    // `expectedSamples` (when known) sizes the band store once.
    Builder(int frequency, int threads, int64_t expectedSamples = 0);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void Feed(std::span<const float> mono);
    OnsetEnvelope Finish();

   private:
    struct Spectra;
    // Band levels and loudness of hops [nextFrame_, upto).
    void ComputeFrames(int64_t upto);

    int frequency_;
    int threads_;
    int hop_ = 0;
    int fftSize_ = 0;
    std::unique_ptr<Spectra> spectra_;
    std::vector<float> samples_;  // the signal from sample samplesStart_ on
    int64_t samplesStart_ = 0;
    int64_t total_ = 0;  // samples fed
    int64_t nextFrame_ = 0;
    std::vector<float> bands_;
    std::vector<float> loudness_;
  };
};

}  // namespace tovo
