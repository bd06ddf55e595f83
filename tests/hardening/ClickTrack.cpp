/*
 * Builds a WAV file in memory: a 44-byte header, then one 16-bit mono sample per frame, all
 * little-endian through Put16 and Put32.
 */
#include "ClickTrack.h"

#include <cmath>
#include <cstdint>

namespace hardening {
namespace {

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::string ClickTrack::Wav(int bpm, int beats, int rate) {
  const double beatSeconds = 60.0 / bpm;
  // Half a second of silence follows the last beat: 4 beats at 120 bpm and rate 22050 give 2.5 s,
  // or 55125 frames and 110250 data bytes.
  const auto frames = static_cast<uint32_t>((beats * beatSeconds + 0.5) * rate);
  const auto clickFrames = static_cast<uint32_t>(rate / 50);
  std::string wav = "RIFF";
  Put32(wav, 36 + frames * 2);
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);
  Put16(wav, 1);
  Put32(wav, static_cast<uint32_t>(rate));
  Put32(wav, static_cast<uint32_t>(rate) * 2);
  Put16(wav, 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const auto intoBeat = static_cast<uint32_t>(std::fmod(t, beatSeconds) * rate);
    double v = 0;
    // Each click lasts a fiftieth of a second and fades linearly to zero, so it ends without a
    // jump.
    if (intoBeat < clickFrames && t < beats * beatSeconds) {
      v = 0.8 * std::sin(2 * M_PI * 1000 * t) * (1.0 - static_cast<double>(intoBeat) / clickFrames);
    }
    Put16(wav, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
  }
  return wav;
}

}  // namespace hardening
