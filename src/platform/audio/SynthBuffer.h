#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace engine {

// A stereo canvas that the game's sounds are drawn on, note by note, at start-up.
// With `wrap` set, whatever rings past the end continues from the start, so a
// music loop joins up without a seam.
class SynthBuffer {
 public:
  enum class Wave {
    Sine,      // pure
    Warm,      // sine with a soft octave and fifth above: pads and bass
    Triangle,  // hollow, for plucks
    Bell,      // two-operator FM whose brightness fades with the note: chimes
  };

  struct Note {
    double start = 0.0;     // seconds
    double duration = 0.1;  // seconds held before the release
    double frequency = 440.0;
    double glideFrom = 0.0;  // when set, the pitch slides from here to `frequency`
    double glideTime = 0.05;
    float gain = 0.5f;
    float pan = 0.0f;          // -1 left .. 1 right
    double detuneCents = 0.0;  // when set, two voices this far either side of the pitch
    float spread = 0.4f;       // how far apart in pan the two voices sit
    Wave wave = Wave::Sine;
    double attack = 0.005;
    double decay = 0.2;  // time constant of the fall towards `sustain`
    float sustain = 0.0f;
    double release = 0.05;
  };

  SynthBuffer(int frequency, double seconds, bool wrap);

  void AddNote(const Note& note);
  // A burst of filtered noise: hats (bright), brushes and claps (darker).
  void AddNoise(double start, double duration, float gain, float pan, double decay,
                float brightness);

  float Peak() const;
  // Scales everything so the loudest sample reaches `peak`.
  void Normalize(float peak);
  int frequency() const { return frequency_; }
  int64_t frames() const { return frames_; }
  std::shared_ptr<AudioClip> ToClip(std::string name) const;

 private:
  void Add(int64_t frame, float left, float right);
  template <Wave kWave>
  void Render(const Note& note);

  int frequency_;
  int64_t frames_;
  bool wrap_;
  std::vector<float> data_;
  uint32_t noiseState_ = 0x9E3779B9u;
};

}  // namespace engine
