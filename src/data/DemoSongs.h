#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/BeatData.h"
#include "data/DemoSong.h"
#include "data/GameData.h"
#include "data/SongData.h"

namespace tovo {

// The bundled demo songs and everything derived from their table: lengths, beat ticks and
// catalog records. The song generator and the shipped catalog both read it, so the audio
// on the content server and the copy built into the game always agree.
class DemoSongs {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;
  // Beat ticks run on a clock that starts here; 0 would mean "no beat data".
  static constexpr int64_t kBeatOrigin = 1000;
  // Reverb and the final chord ring on after the last bar.
  static constexpr double kTailSeconds = 2.0;
  // Short versions (tests, previews of the generator) keep at least this many bars.
  static constexpr int kMinBars = 2;
  static constexpr const char* kDefaultBaseUrl = "http://127.0.0.1:8765";
  static constexpr const char* kUpdateTime = "2026-12-01T12:00:00Z";

  static std::span<const DemoSong> All();
  // nullptr when no song has that code.
  static const DemoSong* Find(std::string_view code);

  // Bars of music at a length scale (1 = full length).
  static int Bars(const DemoSong& song, double secondsScale = 1.0);
  static int BeatCount(const DemoSong& song, double secondsScale = 1.0);
  static double BeatSeconds(const DemoSong& song);
  // Start of beat k in seconds from the start of the audio; beat 0 is the first downbeat.
  static double BeatTime(const DemoSong& song, int k);
  static int64_t BeatFrame(const DemoSong& song, int k);
  static double MusicSeconds(const DemoSong& song, double secondsScale = 1.0);
  static double TotalSeconds(const DemoSong& song, double secondsScale = 1.0);
  static int64_t TotalFrames(const DemoSong& song, double secondsScale = 1.0);

  // "Synthwave · 100 BPM".
  static std::string Detail(const DemoSong& song);
  // Where the audio lies under the content root: "audio/<code>.ogg".
  static std::string AudioPath(const DemoSong& song);
  // Every beat from the first downbeat to the end of the last bar, where the level's loop
  // ends and the song starts again.
  static BeatData Beats(const DemoSong& song, double secondsScale = 1.0);
  // `baseUrl` is the content root; a trailing slash is ignored.
  static SongData Record(const DemoSong& song, std::string_view baseUrl = kDefaultBaseUrl,
                         double secondsScale = 1.0);
  static GameData Catalog(std::string_view baseUrl = kDefaultBaseUrl, double secondsScale = 1.0);
};

}  // namespace tovo
