/*
 * Turns the selected demo songs into a content folder: each is synthesised, encoded to Ogg Vorbis,
 * checked by decoding it again, and saved under the output folder. Write drives the whole run; its
 * worker threads call MakeSong and WriteFile and gather beats, taken from the score or from the
 * tracker. Only after every worker has joined is the catalog built, one song at a time, from the
 * reports and beats they left behind. CatalogText takes a separate path that needs no audio.
 */
#include "ContentWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>

#include "OggVorbisEncoder.h"
#include "SongRenderer.h"
#include "data/BeatTicks.h"
#include "analysis/BeatTracker.h"
#include "data/CatalogAuthor.h"
#include "data/CatalogDocument.h"
#include "data/DemoSongs.h"
#include "data/GameData.h"
#include "platform/audio/AudioDecoder.h"

namespace songgen {

// Returns bytes only if their decoded peak fits the limit. On failure the result is empty, though
// the report still carries the measurements taken so far.
std::vector<uint8_t> ContentWriter::MakeSong(const tovo::DemoSong& song, double secondsScale,
                                             double quality, SongReport& report) {
  const auto started = std::chrono::steady_clock::now();
  report.code = song.code;
  RenderedSong rendered = SongRenderer::Render(song, secondsScale);
  OggVorbisEncoder::Options options;
  options.channels = tovo::DemoSongs::kChannels;
  options.sampleRate = tovo::DemoSongs::kSampleRate;
  options.quality = quality;
  options.title = song.name;
  std::vector<uint8_t> bytes;
  // The encoder rings around sharp edges (a square lead overshoots by a decibel or
  // more), so the decoded file is measured and the song turned down until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    bytes = OggVorbisEncoder::Encode(rendered.samples, options, report.error);
    if (bytes.empty()) break;
    std::string why;
    const auto clip = engine::AudioDecoder::Decode(bytes.data(), bytes.size(), song.code, &why);
    if (!clip) {
      report.error = "the encoded song does not decode: " + why;
      bytes.clear();
      break;
    }
    float decodedPeak = 0.0f;
    for (float v : clip->data()) decodedPeak = std::max(decodedPeak, std::fabs(v));
    report.decodedPeak = decodedPeak;
    if (decodedPeak <= kMaxDecodedPeak) break;
    // Aims 2% below the limit so the next encoding has some room to overshoot. A decoded peak of
    // 1.12 gives 0.98 * 0.98 / 1.12, about 0.86. The samples are scaled in place, so trims add up
    // over the attempts, and peak and rms are scaled along to keep describing the same samples.
    const float trim = kMaxDecodedPeak * 0.98f / decodedPeak;
    for (float& v : rendered.samples) v *= trim;
    rendered.peak *= trim;
    rendered.rms *= trim;
  }
  // The peak is tested again because the loop also ends after four attempts, when the last
  // encoding may still be too loud.
  report.ok = !bytes.empty() && report.decodedPeak <= kMaxDecodedPeak;
  if (!bytes.empty() && !report.ok) report.error = "the encoded song keeps clipping";
  report.seconds = static_cast<double>(rendered.frames) / tovo::DemoSongs::kSampleRate;
  report.peak = rendered.peak;
  report.rms = rendered.rms;
  report.limiterGain = rendered.limiterGain;
  report.bytes = bytes.size();
  // Covers the synthesis and every round of encoding and decoding, not the synthesis alone.
  report.renderSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report.ok ? bytes : std::vector<uint8_t>{};
}

bool ContentWriter::WriteFile(const std::filesystem::path& path, const void* data, size_t size,
                              std::string& error) {
  std::filesystem::path temp = path;
  // Appends to the full name, so song.ogg becomes song.ogg.part in the same folder, and the rename
  // needs no move between file systems.
  temp += ".part";
  {
    // The inner scope closes the stream, which flushes its buffer, before the file is renamed.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + temp.string();
      return false;
    }
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
      error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + ": " + ec.message();
    // The message is built before this call, because remove overwrites ec.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::vector<const tovo::DemoSong*> ContentWriter::Selected(const ContentOptions& options) {
  std::vector<const tovo::DemoSong*> songs;
  for (const tovo::DemoSong& song : tovo::DemoSongs::All()) {
    // The code must match exactly. An unknown one gives an empty list, which Write reports as an
    // error and CatalogText turns into a catalog without songs.
    if (options.only.empty() || options.only == song.code) songs.push_back(&song);
  }
  return songs;
}

std::string ContentWriter::CatalogText(const ContentOptions& options) {
  tovo::CatalogDocument catalog;
  const std::string baseUrl =
      options.baseUrl.empty() ? std::string(tovo::DemoSongs::kDefaultBaseUrl) : options.baseUrl;
  for (const tovo::DemoSong* song : Selected(options)) {
    catalog.Put(tovo::DemoSongs::Record(*song, baseUrl, options.secondsScale));
  }
  return catalog.Text();
}

tovo::BeatData ContentWriter::TrackedBeats(const tovo::DemoSong& song, double secondsScale,
                                           const std::vector<uint8_t>& bytes, SongReport& report) {
  std::string why;
  const auto clip = engine::AudioDecoder::Decode(bytes.data(), bytes.size(), song.code, &why);
  if (!clip) return {};
  const tovo::BeatTrack track = tovo::BeatTracker::Track(*clip);
  report.beatsFound = track.beats.size();
  std::vector<double> errors;
  // The score's last tick closes the last bar where the music stops; no note sounds there.
  // Its first, at 0 s, is where the start tile stands: the level never hops on it (ticks
  // under 0.2 s after the start are dropped), and no onset rises into it.
  const int count = tovo::DemoSongs::BeatCount(song, secondsScale);
  // When the tracker found nothing, no errors are collected and the error figures in the report
  // stay as they were.
  for (int k = 1; k < count && !track.beats.empty(); ++k) {
    const double truth = tovo::DemoSongs::BeatTime(song, k);
    // The nearest beat is either the first one at or after the true time or the one just before
    // it, which relies on the tracked beats being in ascending order. With beats at 1.00 and 1.50
    // s and a true time of 1.46 s, the distances are 0.04 and 0.46 s, so 40 ms is recorded. The
    // 1e9 never survives: past the last beat there is always a previous one.
    auto next = std::lower_bound(track.beats.begin(), track.beats.end(), truth);
    double best = next == track.beats.end() ? 1e9 : *next - truth;
    if (next != track.beats.begin()) best = std::min(best, truth - *std::prev(next));
    errors.push_back(best * 1000.0);
  }
  report.beatsScored = errors.size();
  if (!errors.empty()) {
    report.beatsWithin70Ms = static_cast<size_t>(std::count_if(errors.begin(), errors.end(),
                                                               [](double e) { return e <= 70.0; }));
    std::sort(errors.begin(), errors.end());
    // For an even count this is the upper of the two middle values: of four errors, the third
    // smallest.
    report.beatErrorMedianMs = errors[errors.size() / 2];
    report.beatErrorMaxMs = errors.back();
  }
  return tovo::BeatTicks::FromSeconds(track.beats);
}

bool ContentWriter::Write(const ContentOptions& options, std::vector<SongReport>& reports,
                          std::string& error) {
  const std::vector<const tovo::DemoSong*> songs = Selected(options);
  if (songs.empty()) {
    error = "no demo song has the code \"" + options.only + "\"";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.outDir / "audio", ec);
  if (ec) {
    error = "cannot create " + (options.outDir / "audio").string() + ": " + ec.message();
    return false;
  }

  // Both vectors get their full size before any thread starts. Each worker then writes only to the
  // elements of the index it drew, so no lock is needed and nothing is reallocated under a running
  // thread.
  reports.assign(songs.size(), SongReport{});
  std::vector<tovo::BeatData> beats(songs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each index to exactly one worker, and a worker that finishes early
    // simply draws the next song.
    for (size_t i = next++; i < songs.size(); i = next++) {
      SongReport& report = reports[i];
      std::vector<uint8_t> bytes =
          MakeSong(*songs[i], options.secondsScale, options.quality, report);
      if (!report.ok) continue;
      const auto path = options.outDir / tovo::DemoSongs::AudioPath(*songs[i]);
      report.ok = WriteFile(path, bytes.data(), bytes.size(), report.error);
      beats[i] = options.trackedBeats ? TrackedBeats(*songs[i], options.secondsScale, bytes, report)
                                      : tovo::DemoSongs::Beats(*songs[i], options.secondsScale);
    }
  };
  // hardware_concurrency may return 0 when the count is unknown, so at least one job is kept.
  unsigned jobs = options.jobs > 0 ? static_cast<unsigned>(options.jobs)
                                   : std::max(1u, std::thread::hardware_concurrency());
  jobs = std::min<unsigned>(jobs, static_cast<unsigned>(songs.size()));
  std::vector<std::thread> threads;
  // Counting starts at 1 because the calling thread is a worker too: four jobs mean three extra
  // threads.
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();

  // A new catalog, then one entry per song, in catalog order, as tovo-catalog adds them.
  const std::string empty = tovo::CatalogDocument().Text();
  // Replaces any dravel.json from an earlier run, so songs that are not selected or that failed do
  // not linger in it. If this write fails, no entry is added.
  bool catalogOk = WriteFile(options.outDir / "dravel.json", empty.data(), empty.size(), error);
  const std::string baseUrl =
      options.baseUrl.empty() ? std::string(tovo::DemoSongs::kDefaultBaseUrl) : options.baseUrl;
  for (size_t i = 0; i < songs.size() && catalogOk; ++i) {
    if (!reports[i].ok) continue;
    const tovo::SongData record = tovo::DemoSongs::Record(*songs[i], baseUrl, options.secondsScale);
    tovo::CatalogAuthor::Entry entry;
    entry.code = record.code;
    entry.name = record.name;
    entry.detail = record.detail;
    entry.id = record.id;
    entry.baseUrl = baseUrl;
    entry.updateTime = record.updateTime;
    // The other fields come from the song's record, but the beats are those gathered by the
    // worker, so tracked beats reach the catalog when they were asked for.
    entry.beat = beats[i];
    const tovo::CatalogAuthor::Result added =
        tovo::CatalogAuthor::Add(options.outDir, options.outDir / tovo::DemoSongs::AudioPath(*songs[i]), entry);
    if (!added.ok) {
      reports[i].ok = false;
      reports[i].error = added.error;
    }
  }
  const bool songsOk = std::all_of(reports.begin(), reports.end(),
                                   [](const SongReport& r) { return r.ok; });
  // A failed catalog write has already put its own message in error, which this must not replace.
  if (catalogOk && !songsOk) error = "some songs could not be made";
  return catalogOk && songsOk;
}

}  // namespace songgen
