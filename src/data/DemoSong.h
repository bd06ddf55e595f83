#pragma once

#include <cstdint>

namespace tovo {

// The arrangements the demo-song generator knows: each is a sound palette and a groove.
enum class SongStyle {
  Synthwave,
  LofiChill,
  House,
  Funk,
  Chiptune,
  Trance,
  PopPunk,
  DrumAndBass,
  AmbientPulse,
  Festival,
};

// One song of the bundled demo catalog, as the generator synthesises it and as the
// shipped catalog lists it.
struct DemoSong {
  int id;
  const char* code;
  const char* name;
  const char* styleName;  // first part of the song list's second line
  int bpm;
  int bars;  // 4/4 bars of music at full length, before the closing ring-out
  SongStyle style;
  uint32_t seed;  // fixes every random choice of the arrangement
};

}  // namespace tovo
