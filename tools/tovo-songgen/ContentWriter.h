#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/BeatData.h"
#include "data/DemoSong.h"

namespace songgen {

// A content folder for the content server: dravel.json and audio/<code>.ogg, the catalog
// written entry by entry through the same code as tovo-catalog add.
struct ContentOptions {
  std::filesystem::path outDir;
  double secondsScale = 1.0;
  std::string only;     // one song's code; empty for all
  std::string baseUrl;  // the content root as the game will reach it
  int jobs = 0;         // songs made at once; 0 for one per core
  double quality = 0.5;
  // The catalog's ticks from the beat tracker run on the rendered audio, not the score.
  bool trackedBeats = false;
};

// What became of one song.
struct SongReport {
  std::string code;
  bool ok = false;
  std::string error;
  double seconds = 0.0;
  float peak = 0.0f;         // as synthesised
  float decodedPeak = 0.0f;  // of the encoded file, decoded again
  float rms = 0.0f;
  float limiterGain = 1.0f;
  size_t bytes = 0;
  double renderSeconds = 0.0;
  // With tracked beats: how far the tracker's beats are from the score's. Each beat a
  // level hops on is matched to the nearest tracked one (not the first, at 0 s, where
  // the start tile stands, nor the closing tick, where the music stops).
  size_t beatsFound = 0;
  size_t beatsScored = 0;      // the score's beats compared
  size_t beatsWithin70Ms = 0;  // of those
  double beatErrorMedianMs = 0.0;
  double beatErrorMaxMs = 0.0;
};

class ContentWriter {
 public:
  // Highest sample the decoded file may hold; decoders clip at 1.
  static constexpr float kMaxDecodedPeak = 0.98f;

  // Synthesises and encodes the songs on several threads, then writes the catalog.
  // False when anything failed; `reports` tells song by song, `error` the rest.
  static bool Write(const ContentOptions& options, std::vector<SongReport>& reports,
                    std::string& error);
  // The songs the options select, in catalog order.
  static std::vector<const tovo::DemoSong*> Selected(const ContentOptions& options);
  // dravel.json for those songs (with the score's beats): with every song, full length and
  // the default base URL, exactly the catalog built into the game.
  static std::string CatalogText(const ContentOptions& options);
  // The beats the tracker finds in a song's encoded audio, as catalog ticks, with their
  // error against the score in `report`.
  static tovo::BeatData TrackedBeats(const tovo::DemoSong& song, double secondsScale,
                                     const std::vector<uint8_t>& bytes, SongReport& report);
  // One song's Ogg Vorbis bytes; empty with `report.error` set on failure.
  static std::vector<uint8_t> MakeSong(const tovo::DemoSong& song, double secondsScale,
                                       double quality, SongReport& report);
  // Writes through a temporary file and a rename, so a reader never sees half a file.
  static bool WriteFile(const std::filesystem::path& path, const void* data, size_t size,
                        std::string& error);
};

}  // namespace songgen
