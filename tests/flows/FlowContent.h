#pragma once

#include <string>
#include <string_view>

#include "data/BeatData.h"
#include "data/GameData.h"
#include "data/SongData.h"

namespace flows {

// What the flow tests' content server hands out: a small catalog whose songs all play
// the same short click track, a click on every beat, with beat ticks that match it.
// Short songs keep a whole level (five loops) around twenty seconds of game time.
class FlowContent {
 public:
  static constexpr int kBpm = 150;
  static constexpr int kBeats = 12;
  static constexpr const char* kUpdateTime = "2026-01-01T00:00:00Z";

  // Mono 16-bit WAV: kBeats beats of clicks, then half a second of silence.
  static const std::string& Audio();
  // A WAV of `beats` clicks at `bpm`; `rate` frames a second.
  static std::string ClickTrack(int bpm, int beats, int rate = 22050);

  // A small song as a player might bring one: `lead` seconds of quiet, then `beats` beats
  // at `bpm` of kick drum on every beat, a hi-hat on the off-beats and a bass line under
  // it, over a soft pad; 16-bit WAV, `channels` channels at `rate`. Beat k starts at
  // lead + k * 60 / bpm.
  static std::string Groove(double bpm, int beats, double lead, int channels = 2, int rate = 44100);
  // `seconds` of digital silence, 16-bit stereo WAV at 44.1 kHz.
  static std::string Silence(double seconds);
  // Ticks in milliseconds from a start of 1000, one per beat, the last where the loop ends.
  static tovo::BeatData Beats(int bpm = kBpm, int beats = kBeats);
  // A catalog record whose audio lies at `baseUrl` + "/audio/" + code + ".wav".
  static tovo::SongData Song(int id, std::string code, std::string name, std::string_view baseUrl,
                             std::string updateTime = kUpdateTime);
  static std::string AudioPath(std::string_view code);

  // Four songs, listed out of id order (30, 10, 20, 40) and carrying lock values of their
  // own, which the game must ignore.
  static tovo::GameData Catalog(std::string_view baseUrl);
  // Codes of Catalog() by id: ids 10, 20, 30, 40.
  static constexpr const char* kFirst = "alpha-beat";
  static constexpr const char* kSecond = "beta-bounce";
  static constexpr const char* kThird = "gamma-step";
  static constexpr const char* kFourth = "delta-drop";
};

}  // namespace flows
