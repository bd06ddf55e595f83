// Profile load and save with a 1,000-song list, against plain JSON parse and write of
// the same document measured in the same run. Load and Save should stay under 5 ms.
// Then the save at a game over with 20,000 songs (a run's stars, best score and coins),
// against writing the same profile whole and against the 16.7 ms frame: under 2 ms.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_median_reporter.h"
#include "data/CatalogMerge.h"
#include "data/GameData.h"
#include "data/UserData.h"
#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace {

using tovo::UserData;

constexpr int kSongs = 1000;
constexpr int kManySongs = 20000;

// A catalog song carries about 400 beat ticks (three minutes at 130 BPM).
UserData MakeProfile(int ticksPerSong, int songs = kSongs) {
  UserData profile;
  profile.playCount = 12;
  profile.money = 340;
  for (int i = 0; i < songs; ++i) {
    auto song = std::make_shared<tovo::SongData>();
    song->id = i;
    song->code = "song_" + std::to_string(i);
    song->name = "Song number " + std::to_string(i);
    song->detail = "Some Artist";
    song->urlAudio = "https://content.example/audio/song_" + std::to_string(i) + ".mp3";
    song->updateTime = "2023-06-15T12:00:00Z";
    if (ticksPerSong > 0) {
      song->beat = tovo::BeatData{1000, {}};
      for (int t = 0; t < ticksPerSong; ++t) song->beat->list.push_back(1000 + 461LL * t);
    }
    song->unlockType = static_cast<tovo::UnlockType>(i % 3);
    song->unlockValue = 10 * i;
    profile.songList.push_back(song);
  }
  return profile;
}

// The preference store a benchmark runs on: in memory, or an SQLite file in a fresh temporary folder.
class Store {
 public:
  // When no temporary folder can be made the store falls back to memory, so callers that asked for
  // disk have to check Persistent().
  explicit Store(bool onDisk) {
    if (!onDisk) {
      engine::PlayerPrefs::OpenInMemory();
      return;
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tovo-bench-records-XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
      dir_ = made;
      engine::PlayerPrefs::Open(dir_);
    } else {
      engine::PlayerPrefs::OpenInMemory();
    }
  }
  ~Store() {
    // The store is closed before its folder is deleted, so no database file is still open then.
    // dir_ stays empty for a memory store, and nothing is removed.
    engine::PlayerPrefs::Close();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  bool Persistent() const { return engine::PlayerPrefs::IsPersistent(); }

 private:
  std::filesystem::path dir_;
};

void BM_ReferenceParse(benchmark::State& state) {
  // The text is built once, outside the loop, from the same profile that BM_Load reads back, so
  // both parse equal content.
  const std::string text = MakeProfile(static_cast<int>(state.range(0))).ToJson();
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ReferenceDump(benchmark::State& state) {
  // ordered_json keeps the keys in the order they were parsed, where plain json would sort them.
  const auto document = nlohmann::ordered_json::parse(MakeProfile(static_cast<int>(state.range(0))).ToJson());
  for (auto _ : state) {
    auto text = document.dump();
    benchmark::DoNotOptimize(text);
  }
}

void BM_Load(benchmark::State& state) {
  Store store(state.range(1) != 0);
  // Fills the store opened just above; Load needs a saved profile to read, so the order matters.
  MakeProfile(static_cast<int>(state.range(0))).Save();
  for (auto _ : state) {
    UserData profile = UserData::Load();
    benchmark::DoNotOptimize(profile);
  }
  // Reports an error rather than letting an in-memory time pass as the on-disk figure.
  if (state.range(1) != 0 && !store.Persistent()) state.SkipWithError("the on-disk store fell back to memory");
}

void BM_Save(benchmark::State& state) {
  Store store(state.range(1) != 0);
  const UserData profile = MakeProfile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    profile.Save();
  }
  if (state.range(1) != 0 && !store.Persistent()) state.SkipWithError("the on-disk store fell back to memory");
}

void BM_Merge(benchmark::State& state) {
  const UserData saved = MakeProfile(static_cast<int>(state.range(0)));
  tovo::GameData catalog;
  // The catalog gets its own SongData objects, so the merge doesn't meet the very same pointers on
  // both sides.
  for (const auto& song : saved.songList) catalog.tracks.push_back(std::make_shared<tovo::SongData>(*song));
  for (auto _ : state) {
    state.PauseTiming();
    // Every iteration merges into a new copy of the profile, made while the clock is paused so
    // that copying isn't counted.
    UserData profile = saved;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tovo::CatalogMerge::Merge(profile, catalog));
  }
}

// A game over: one song's stars and best score and the coins change, then the save.
void BM_SaveAtGameOver(benchmark::State& state) {
  Store store(true);
  UserData profile = MakeProfile(static_cast<int>(state.range(0)), kManySongs);
  profile.Save();
  int run = 0;
  for (auto _ : state) {
    auto& song = profile.songList[static_cast<size_t>(run * 7919 % kManySongs)];
    song->star = run % 4;
    song->bestScore = run;
    profile.money += 1;
    ++run;
    profile.Save();
  }
  if (!store.Persistent()) state.SkipWithError("the on-disk store fell back to memory");
}

// The same game over when the list changed as well, so the whole document is written.
void BM_SaveWhole(benchmark::State& state) {
  Store store(true);
  UserData profile = MakeProfile(static_cast<int>(state.range(0)), kManySongs);
  profile.Save();
  int run = 0;
  for (auto _ : state) {
    auto& song = profile.songList[static_cast<size_t>(run * 7919 % kManySongs)];
    song = std::make_shared<tovo::SongData>(*song);
    song->star = run % 4;
    profile.money += 1;
    ++run;
    profile.Save();
  }
  if (!store.Persistent()) state.SkipWithError("the on-disk store fell back to memory");
}

void ManySongArgs(benchmark::internal::Benchmark* b) {
  for (int ticks : {0, 9, 400}) b->Args({ticks});
  b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

// Registers the cases whose arguments become part of the benchmark's name: 0/0, 0/1, 400/0 and
// 400/1 with a store, or just 0 and 400 without.
void Args(benchmark::internal::Benchmark* b, bool withStore) {
  for (int ticks : {0, 400}) {
    if (withStore) {
      b->Args({ticks, 0});
      b->Args({ticks, 1});
    } else {
      b->Args({ticks});
    }
  }
  // Repetitions are what produce the "median" aggregate that MedianReporter collects. The shared
  // unit lets PrintRatio divide two medians directly.
  b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ReferenceParse)->Apply([](auto* b) { Args(b, false); });
BENCHMARK(BM_ReferenceDump)->Apply([](auto* b) { Args(b, false); });
BENCHMARK(BM_Load)->Apply([](auto* b) { Args(b, true); });
BENCHMARK(BM_Save)->Apply([](auto* b) { Args(b, true); });
BENCHMARK(BM_Merge)->Apply([](auto* b) { Args(b, false); });
BENCHMARK(BM_SaveAtGameOver)->Apply(ManySongArgs);
BENCHMARK(BM_SaveWhole)->Apply(ManySongArgs);

// Keeps every median so the summary can print each one against its reference.
void PrintRatio(const MedianReporter& r, const std::string& name, const std::string& reference) {
  // Prints nothing when either benchmark didn't run, as under a command-line filter. A 6 ms median
  // against a 4 ms reference prints as 1.50 x.
  auto it = r.medians.find(name);
  auto ref = r.medians.find(reference);
  if (it == r.medians.end() || ref == r.medians.end() || ref->second <= 0) return;
  std::printf("%-22s median %8.3f ms = %5.2f x %s (%.3f ms)\n", name.c_str(), it->second, it->second / ref->second,
              reference.c_str(), ref->second);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);  // Load writes the whole profile text to the log
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter(/*withArgs=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMedians against plain JSON of the same 1,000-song profile (args: ticks per song / on disk):\n");
  for (const char* ticks : {"0", "400"}) {
    const std::string t = ticks;
    for (const char* disk : {"0", "1"}) {
      PrintRatio(reporter, "BM_Load/" + t + "/" + disk, "BM_ReferenceParse/" + t);
      PrintRatio(reporter, "BM_Save/" + t + "/" + disk, "BM_ReferenceDump/" + t);
    }
    PrintRatio(reporter, "BM_Merge/" + t, "BM_ReferenceParse/" + t);
  }
  std::printf("\nThe save at a game over with 20,000 songs on disk (args: ticks per song), against the\n"
              "whole write of the same profile and the 16.7 ms frame:\n");
  reporter.medians["frame"] = 1000.0 / 60.0;
  for (const char* ticks : {"0", "9", "400"}) {
    const std::string t = ticks;
    PrintRatio(reporter, "BM_SaveAtGameOver/" + t, "BM_SaveWhole/" + t);
    PrintRatio(reporter, "BM_SaveAtGameOver/" + t, "frame");
  }
  benchmark::Shutdown();
  return 0;
}
