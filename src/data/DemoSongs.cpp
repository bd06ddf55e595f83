/*
 * Derives beat times, lengths and catalog records from one constant table of songs. Lengths start
 * from Bars(), which scales and bounds the bar count; beats, seconds and frames follow from it,
 * and BeatTime() is the formula that places each beat in all of them. Record() joins the text
 * helpers and Beats() into one song's record, and Catalog() does so for the whole table.
 */
#include "data/DemoSongs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <fmt/format.h>

namespace tovo {
namespace {

// Catalog order is the order a new player meets them in: the first is free, then coins,
// then an advert, repeating, so the opening songs are the easy-going ones.
constexpr std::array<DemoSong, 10> kSongs = {{
    {1, "neon-drive", "Neon Drive", "Synthwave", 100, 60, SongStyle::Synthwave, 0x6E656F6Eu},
    {2, "paper-lanterns", "Paper Lanterns", "Lo-fi chill", 90, 56, SongStyle::LofiChill,
     0x6C6F6669u},
    {3, "sunset-terrace", "Sunset Terrace", "House", 124, 72, SongStyle::House, 0x686F7573u},
    {4, "velvet-pocket", "Velvet Pocket", "Funk", 110, 64, SongStyle::Funk, 0x66756E6Bu},
    {5, "pixel-quest", "Pixel Quest", "Chiptune", 140, 72, SongStyle::Chiptune, 0x63686970u},
    {6, "starfall", "Starfall", "Trance", 138, 80, SongStyle::Trance, 0x7472616Eu},
    {7, "rooftop-riot", "Rooftop Riot", "Pop-punk", 160, 88, SongStyle::PopPunk, 0x70756E6Bu},
    {8, "liquid-circuit", "Liquid Circuit", "Drum & bass", 172, 96, SongStyle::DrumAndBass,
     0x646E6221u},
    {9, "glass-garden", "Glass Garden", "Ambient pulse", 96, 56, SongStyle::AmbientPulse,
     0x616D6269u},
    {10, "confetti-sky", "Confetti Sky", "Festival", 128, 72, SongStyle::Festival, 0x66657374u},
}};

// Upper bound of the length scale in Bars(): a 60-bar song stops at 240 bars, and an infinite
// scale lands here too.
constexpr double kMaxScale = 4.0;

}  // namespace

std::span<const DemoSong> DemoSongs::All() { return kSongs; }

// Compares the text exactly, case included. The result points into the constant table, so it stays
// valid for the whole run and must not be freed.
const DemoSong* DemoSongs::Find(std::string_view code) {
  for (const DemoSong& song : kSongs) {
    if (code == song.code) return &song;
  }
  return nullptr;
}

int DemoSongs::Bars(const DemoSong& song, double secondsScale) {
  // NaN and negative scales fall to the shortest version rather than to nonsense.
  const double scale = secondsScale > 0.0 ? std::min(secondsScale, kMaxScale) : 0.0;
  // Rounds to whole bars, so the music never stops inside one: 60 bars at 0.33 give 19.8, hence
  // 20. At 0.01 the result is 1, which the next line raises to kMinBars.
  const auto bars = static_cast<int>(std::llround(song.bars * scale));
  return std::max(kMinBars, bars);
}

int DemoSongs::BeatCount(const DemoSong& song, double secondsScale) {
  return Bars(song, secondsScale) * 4;
}

double DemoSongs::BeatSeconds(const DemoSong& song) { return 60.0 / song.bpm; }

// Computed from k each time instead of adding up beat lengths, so rounding errors cannot grow
// along the song.
double DemoSongs::BeatTime(const DemoSong& song, int k) { return k * 60.0 / song.bpm; }

// Rounds each beat on its own. At 172 BPM a beat is 15383.72 frames, so beat 1 falls on 15384 and
// beat 2 on 30767, not 30768.
int64_t DemoSongs::BeatFrame(const DemoSong& song, int k) {
  return std::llround(BeatTime(song, k) * kSampleRate);
}

double DemoSongs::MusicSeconds(const DemoSong& song, double secondsScale) {
  // The index one past the last beat is the moment the last bar ends: 240 beats at 100 BPM give
  // 144 seconds.
  return BeatTime(song, BeatCount(song, secondsScale));
}

double DemoSongs::TotalSeconds(const DemoSong& song, double secondsScale) {
  return MusicSeconds(song, secondsScale) + kTailSeconds;
}

int64_t DemoSongs::TotalFrames(const DemoSong& song, double secondsScale) {
  return BeatFrame(song, BeatCount(song, secondsScale)) +
         std::llround(kTailSeconds * kSampleRate);
}

std::string DemoSongs::Detail(const DemoSong& song) {
  return fmt::format("{} \u00B7 {} BPM", song.styleName, song.bpm);
}

std::string DemoSongs::AudioPath(const DemoSong& song) {
  return fmt::format("audio/{}.ogg", song.code);
}

BeatData DemoSongs::Beats(const DemoSong& song, double secondsScale) {
  BeatData beats;
  beats.start = kBeatOrigin;
  const int count = BeatCount(song, secondsScale);
  // One entry more than there are beats, for the tick that closes the last bar.
  beats.list.reserve(static_cast<size_t>(count) + 1);
  // The same double that places a kick in the audio, rounded to the millisecond.
  for (int k = 0; k <= count; ++k) {
    // At 100 BPM beat 1 lies at 0.6 s and is stored as 1000 + 600 = 1600.
    beats.list.push_back(kBeatOrigin + std::llround(BeatTime(song, k) * 1000.0));
  }
  return beats;
}

SongData DemoSongs::Record(const DemoSong& song, std::string_view baseUrl, double secondsScale) {
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.remove_suffix(1);
  SongData record;
  record.id = song.id;
  record.code = song.code;
  record.name = song.name;
  record.detail = Detail(song);
  // The base has lost its trailing slashes by now, so exactly one separates it from the path.
  record.urlAudio = fmt::format("{}/{}", baseUrl, AudioPath(song));
  record.updateTime = kUpdateTime;
  record.beat = Beats(song, secondsScale);
  return record;
}

GameData DemoSongs::Catalog(std::string_view baseUrl, double secondsScale) {
  GameData catalog;
  catalog.tracks.reserve(kSongs.size());
  for (const DemoSong& song : kSongs) {
    catalog.tracks.push_back(std::make_shared<SongData>(Record(song, baseUrl, secondsScale)));
  }
  return catalog;
}

}  // namespace tovo
