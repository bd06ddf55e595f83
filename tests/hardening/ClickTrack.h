#pragma once

#include <string>

namespace hardening {

// A short song the game can open: a mono 16-bit WAV with a click on every beat.
class ClickTrack {
 public:
  static std::string Wav(int bpm, int beats, int rate = 22050);
};

}  // namespace hardening
