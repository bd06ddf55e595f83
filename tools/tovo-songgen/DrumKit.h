#pragma once

#include <cstdint>

#include "SongRandom.h"
#include "StereoBus.h"

namespace songgen {

enum class DrumKind { Kick, Snare, Clap, Rim, ClosedHat, OpenHat, Shaker, Ride, Crash, Tom, Riser };

// One drum stroke in song seconds. A riser lasts `length`; a tom sounds at `pitchHz`.
struct DrumHit {
  double time = 0.0;
  DrumKind kind = DrumKind::Kick;
  float velocity = 1.0f;
  float pan = 0.0f;
  double length = 0.0;
  float pitchHz = 0.0f;
};

// The sound of a style's kit.
struct DrumTones {
  // The kick's pitch falls from startHz to endHz; its body is what the player hops to.
  float kickStartHz = 150.0f;
  float kickEndHz = 48.0f;
  double kickPitchDecay = 0.035;
  double kickDecay = 0.32;
  float kickClick = 0.35f;
  float kickDrive = 0.3f;
  float kickGain = 1.0f;
  float snareToneHz = 190.0f;
  float snareToneMix = 0.45f;
  double snareDecay = 0.15;
  float snareBrightHz = 1800.0f;
  float snareGain = 0.7f;
  float clapGain = 0.6f;
  float hatHz = 7500.0f;  // high-pass of the cymbals
  double closedHatDecay = 0.035;
  double openHatDecay = 0.3;
  float hatMetal = 0.5f;  // share of the metallic partials against plain noise
  float hatGain = 0.3f;
  float crashGain = 0.35f;
  float riserGain = 0.25f;
  bool chip = false;  // console noise channel and a triangle kick
  float snareReverb = 0.25f;
  float hatReverb = 0.05f;
};

class DrumKit {
 public:
  DrumKit(const DrumTones& tones, double sampleRate, uint64_t seed);

  void Render(const DrumHit& hit, StereoBus& bus, StereoBus* reverb);

 private:
  void Kick(const DrumHit& hit, StereoBus& bus);
  void Snare(const DrumHit& hit, StereoBus& bus, StereoBus* reverb);
  void Clap(const DrumHit& hit, StereoBus& bus, StereoBus* reverb);
  void Rim(const DrumHit& hit, StereoBus& bus, StereoBus* reverb);
  void Metal(const DrumHit& hit, double decay, float cutoffHz, float gain, bool wide,
             StereoBus& bus, StereoBus* reverb);
  void Shaker(const DrumHit& hit, StereoBus& bus);
  void Tom(const DrumHit& hit, StereoBus& bus, StereoBus* reverb);
  void Riser(const DrumHit& hit, StereoBus& bus, StereoBus* reverb);
  float Noise();

  DrumTones tones_;
  double rate_;
  SongRandom random_;
  uint32_t lfsr_ = 0x7FFFu;
};

}  // namespace songgen
