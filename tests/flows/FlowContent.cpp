/*
 * Builds the flow tests' content in memory: WAV files written byte by byte, beat ticks, and song
 * records that point at audio paths on a given server. The default audio and the default ticks use
 * the same tempo and beat count, so a change to one of those constants moves both together.
 * Samples come from arithmetic alone, with no random source, so the same arguments give the same
 * bytes.
 */
#include "FlowContent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace flows {

namespace {

// WAV numbers are little-endian, so the lowest byte goes first whatever the host's byte order:
// 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::string FlowContent::ClickTrack(int bpm, int beats, int rate) {
  const double beatSeconds = 60.0 / bpm;
  // At 150 BPM a beat lasts 0.4 s, so 12 beats and the half-second tail make 5.3 s, about 116865
  // frames at 22050 Hz.
  const auto frames = static_cast<uint32_t>((beats * beatSeconds + 0.5) * rate);
  const auto clickFrames = static_cast<uint32_t>(0.03 * rate);
  std::string out;
  out.reserve(44 + frames * 2);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus two
  // bytes for each mono frame.
  PutU32(out, 36 + frames * 2);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, 1);  // mono
  PutU32(out, static_cast<uint32_t>(rate));
  PutU32(out, static_cast<uint32_t>(rate) * 2);
  PutU16(out, 2);
  PutU16(out, 16);
  out += "data";
  PutU32(out, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // The frame where the current beat starts. Working it out from the beat number, and not by
    // adding rounded steps, keeps late clicks from drifting.
    const auto beat = static_cast<uint32_t>(std::llround(std::floor(t / beatSeconds) * beatSeconds * rate));
    const uint32_t since = i - beat;
    double s = 0;
    // A decaying 1 kHz burst on each beat, silence between.
    if (since < clickFrames && t < beats * beatSeconds) {
      s = 0.8 * std::exp(-static_cast<double>(since) / (0.006 * rate)) *
          std::sin(2.0 * std::numbers::pi * 1000.0 * since / rate);
    }
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))));
  }
  return out;
}

// Made on the first call and kept, so the reference stays valid for the rest of the run.
const std::string& FlowContent::Audio() {
  static const std::string bytes = ClickTrack(kBpm, kBeats);
  return bytes;
}

std::string FlowContent::Groove(double bpm, int beats, double lead, int channels, int rate) {
  const double period = 60.0 / bpm;
  const double seconds = lead + beats * period + 0.5;
  const auto frames = static_cast<uint32_t>(seconds * rate);
  const auto bytes = frames * static_cast<uint32_t>(channels) * 2;
  std::string out;
  out.reserve(44 + bytes);
  out += "RIFF";
  PutU32(out, 36 + bytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(channels));
  PutU32(out, static_cast<uint32_t>(rate));
  PutU32(out, static_cast<uint32_t>(rate * channels * 2));
  PutU16(out, static_cast<uint16_t>(channels * 2));
  PutU16(out, 16);
  out += "data";
  PutU32(out, bytes);
  const double bassNotes[4] = {55.0, 55.0, 65.41, 49.0};
  uint32_t noise = 0x12345678u;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double song = t - lead;
    // The pad sounds over the whole file, the lead included, so the quiet part is not pure zeros.
    double s = 0.02 * std::sin(2 * std::numbers::pi * 220.0 * t) * std::sin(2 * std::numbers::pi * 0.25 * t);
    // A fixed seed and one step per frame make the hi-hat noise repeatable. The top 24 bits are
    // scaled to the range from -1 up to just under 1.
    noise = noise * 1664525u + 1013904223u;
    const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    if (song >= 0 && song < beats * period) {
      const int beat = static_cast<int>(song / period);
      // Seconds into this beat. The kick's phase below is the integral of a pitch that starts at
      // 110 Hz and falls towards 50 Hz, which keeps the sweep smooth.
      const double since = song - beat * period;
      // The kick: a falling sine with a click on top.
      s += 0.7 * std::exp(-since / 0.09) * std::sin(2 * std::numbers::pi * (50.0 * since + 60.0 * 0.03 * (1 - std::exp(-since / 0.03))));
      const double offbeat = since - period / 2;
      if (offbeat >= 0) s += 0.12 * std::exp(-offbeat / 0.02) * white;
      // The note changes every four beats, so the line repeats after 16.
      const double bass = bassNotes[(beat / 4) % 4];
      s += 0.18 * std::exp(-since / 0.25) * std::sin(2 * std::numbers::pi * bass * song);
    }
    // The parts can add up to slightly more than 1 (0.7 + 0.18 + 0.12 + 0.02), and without the
    // clamp such a peak would not fit in 16 bits.
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767)));
    for (int c = 0; c < channels; ++c) PutU16(out, v);
  }
  return out;
}

std::string FlowContent::Silence(double seconds) {
  // Cut to whole frames before multiplying by 4 bytes, so the data never ends in the middle of a
  // stereo frame.
  const auto bytes = static_cast<uint32_t>(seconds * 44100) * 4;
  std::string out = "RIFF";
  PutU32(out, 36 + bytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, 2);
  PutU32(out, 44100);
  PutU32(out, 44100 * 4);
  PutU16(out, 4);
  PutU16(out, 16);
  out += "data";
  PutU32(out, bytes);
  out.append(bytes, '\0');
  return out;
}

tovo::BeatData FlowContent::Beats(int bpm, int beats) {
  tovo::BeatData data;
  data.start = 1000;
  // Gives beats + 1 ticks, each rounded from the start: at 150 BPM they are 1000, 1400, 1800 and
  // so on, and the twelfth beat ends at 5800.
  for (int k = 0; k <= beats; ++k) data.list.push_back(1000 + std::llround(k * 60000.0 / bpm));
  return data;
}

std::string FlowContent::AudioPath(std::string_view code) { return "/audio/" + std::string(code) + ".wav"; }

tovo::SongData FlowContent::Song(int id, std::string code, std::string name, std::string_view baseUrl,
                                 std::string updateTime) {
  tovo::SongData s;
  s.id = id;
  s.name = std::move(name);
  s.detail = "Click track \u00B7 150 BPM";
  // Must come before the move of code below, which leaves that string unspecified.
  s.urlAudio = std::string(baseUrl) + AudioPath(code);
  s.code = std::move(code);
  s.updateTime = std::move(updateTime);
  s.beat = Beats();
  return s;
}

tovo::GameData FlowContent::Catalog(std::string_view baseUrl) {
  tovo::GameData catalog;
  auto add = [&](int id, const char* code, const char* name) {
    auto s = std::make_shared<tovo::SongData>(Song(id, code, name, baseUrl));
    // Locks written in the catalog are the server's business, not the player's.
    s->unlockType = tovo::UnlockType::ADS;
    s->unlockValue = 999;
    s->star = 3;
    catalog.tracks.push_back(std::move(s));
  };
  add(30, kThird, "Gamma Step");
  add(10, kFirst, "Alpha Beat");
  add(20, kSecond, "Beta Bounce");
  add(40, kFourth, "Delta Drop");
  return catalog;
}

}  // namespace flows
