// The content server misbehaving in every way we could think of, against start-up
// loading (the catalog) and game loading (a song's audio). Each case must end the way
// the game promises, keep frames short while the network hangs, and never leave a
// partial file in the cache.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "GameRig.h"
#include "TempFolder.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/Text.h"
#include "ui/UILoading.h"
#include "ui/UIManager.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using Fault = FaultServer::Fault;
using tovo::UIManager;
using tovo::UIState;

constexpr int64_t kGiB = int64_t{1} << 30;
constexpr int64_t kMiB = int64_t{1} << 20;
// A frame that waited on the network would wait out a time-out of seconds. A sanitised
// frame takes a few ms, but on a loaded machine one can be descheduled for tens of ms, so
// the limit sits well between the two.
constexpr double kFrameLimitMs = 750.0;

const std::string kHtml =
    "<!DOCTYPE html><html><head><title>Sign in to the Wi-Fi</title></head><body><form>"
    "<input name=user><input name=pass type=password></form></body></html>";

bool ListHas(const std::string& code) {
  for (const auto& s : UIManager::GetUserData().songList) {
    if (s && s->code == code) return true;
  }
  return false;
}

// Files in the data folder other than the store, the log and `allowed`.
std::string StrayFiles(const fs::path& dir, const std::string& allowed = "") {
  std::string stray;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("prefs.db", 0) == 0 || name == "tovo.log" || name == allowed) continue;
    stray += name + " ";
  }
  return stray;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct CatalogCase {
  const char* name;
  Fault fault;
  enum Body { Good, Html, Huge } body;
};

const CatalogCase kCatalogCases[] = {
    {"ResetAtOnce", Fault::ResetAtOnce, CatalogCase::Good},
    {"ResetMidway", Fault::ResetMidway, CatalogCase::Good},
    {"Stall", Fault::Stall, CatalogCase::Good},
    {"StallMidway", Fault::StallMidway, CatalogCase::Good},
    {"Truncate", Fault::Truncate, CatalogCase::Good},
    {"LengthTooLong", Fault::LengthTooLong, CatalogCase::Good},
    {"LengthTooShort", Fault::LengthTooShort, CatalogCase::Good},
    {"HtmlPage", Fault::Serve, CatalogCase::Html},
    {"GiBWithLength", Fault::Endless, CatalogCase::Huge},
    {"GiBChunked", Fault::EndlessChunked, CatalogCase::Huge},
};

// The catalog cannot be had: the shipped copy must fill the menu within about 3.6 s.
void CheckStartupFault(const CatalogCase& c) {
  TempFolder folder("startup");
  FaultServer server;
  const std::string good = GameRig::ShortCatalog(server.url(""), {"served-a", "served-b"}).ToJson();
  server.Route("/dravel.json", c.fault, c.body == CatalogCase::Html ? kHtml : good,
               c.body == CatalogCase::Html ? "text/html" : "application/json", c.body == CatalogCase::Huge ? kGiB : 0);

  GameRig rig;
  tovo::AppOptions options;
  options.catalogUrl = server.url("/dravel.json");
  rig.Launch(folder.path(), options);
  for (int i = 0; i < 5; ++i) rig.Tick();  // the scene's first frames build the screens
  rig.ResetFrameWatch();
  // Frames are watched while the server is tried; reading the shipped copy and saving
  // the merged profile come after.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Logged("Loading data from local..."); }, 5.0)) << rig.LastLines(20);
  const double frameMs = rig.LongestFrameMs();
  ASSERT_TRUE(rig.RunUntilState(UIState::IDLE, 6.0)) << rig.LastLines(20);

  EXPECT_LE(rig.Now(), 4.5) << "the menu came late";
  EXPECT_TRUE(rig.Logged("Loading data from local done!")) << rig.LastLines(20);
  EXPECT_TRUE(ListHas("neon-drive")) << "the shipped songs are not in the list";
  EXPECT_FALSE(ListHas("served-a"));
  EXPECT_LT(frameMs, kFrameLimitMs) << "a frame waited on the network";
  std::printf("catalog %s: menu after %.1f s, longest frame %.1f ms, %lld body bytes sent\n", c.name, rig.Now(),
              frameMs, static_cast<long long>(server.bytesSent("/dravel.json")));
  EXPECT_EQ(StrayFiles(folder.path()), "");
  if (c.body == CatalogCase::Huge) {
    // Dropped by the time-out or stopped by the size cap, never read to the end.
    EXPECT_LT(server.bytesSent("/dravel.json"), engine::HttpRequest::MaxBodyBytes() + 64 * kMiB);
  }
  rig.Shutdown();
  server.stop();
  EXPECT_EQ(engine::HttpRequest::PendingCount(), 0);
}

// One process for the whole table: the game's art is painted once, not per case.
TEST(StartupFaults, EachFallsBackToTheShippedCatalog) {
  for (const CatalogCase& c : kCatalogCases) {
    SCOPED_TRACE(c.name);
    CheckStartupFault(c);
  }
}

TEST(StartupLoad, TenThousandSongCatalogLoadsAndMerges) {
  TempFolder folder("big-catalog");
  FaultServer server;
  std::vector<std::string> codes;
  for (int i = 0; i < 10000; ++i) codes.push_back("song-" + std::to_string(i));
  const std::string doc = GameRig::ShortCatalog(server.url(""), codes).ToJson();
  server.Route("/dravel.json", Fault::Serve, doc, "application/json");

  GameRig rig;
  tovo::AppOptions options;
  options.catalogUrl = server.url("/dravel.json");
  const auto start = std::chrono::steady_clock::now();
  rig.Launch(folder.path(), options);
  ASSERT_TRUE(rig.RunUntilState(UIState::IDLE, 6.0)) << rig.LastLines(20);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(rig.Logged("Loading data from server done!"));
  // The request sent before the scene was the one the loader used.
  EXPECT_EQ(server.requests("/dravel.json"), 1);
  const auto& list = UIManager::GetUserData().songList;
  ASSERT_EQ(list.size(), 10001u);
  EXPECT_EQ(list[0]->code, "select_file");
  EXPECT_EQ(list[1]->code, "song-0");
  EXPECT_EQ(list[10000]->code, "song-9999");
  EXPECT_EQ(list[10000]->unlockValue, 99990);
  std::printf("10,000-song catalog (%zu bytes): launch to menu %.0f ms real, longest frame %.1f ms\n", doc.size(), ms,
              rig.LongestFrameMs());

  // The next launch reads the 10,000 saved songs back and merges them again.
  rig.Shutdown();
  GameRig again;
  again.Launch(folder.path(), options);
  ASSERT_TRUE(again.RunUntilState(UIState::IDLE, 6.0));
  EXPECT_EQ(UIManager::GetUserData().songList.size(), 10001u);
}

struct AudioCase {
  const char* name;
  Fault fault;
  enum Body { Song, Html, Huge } body;
  // The state game loading ends in and the status it logs (empty for success).
  UIState ends;
  std::vector<std::string> statuses;
  int64_t paceMs = 0;  // how long a paced body takes to arrive
};

const AudioCase kAudioCases[] = {
    {"Control", Fault::Serve, AudioCase::Song, UIState::PREPLAY, {}},
    {"ResetAtOnce", Fault::ResetAtOnce, AudioCase::Song, UIState::IDLE, {"UrlNotExit"}},
    {"ResetMidway", Fault::ResetMidway, AudioCase::Song, UIState::IDLE, {"UrlNotExit"}},
    // A stalled body ends by the transfer's stall watch, or, on a machine so busy that the
    // game's own clock runs ahead of it, by the loader's time-out: failed either way.
    {"Stall", Fault::Stall, AudioCase::Song, UIState::IDLE, {"NoInternet", "TimeOut"}},
    {"StallMidway", Fault::StallMidway, AudioCase::Song, UIState::IDLE, {"NoInternet", "TimeOut"}},
    {"Truncate", Fault::Truncate, AudioCase::Song, UIState::IDLE, {"UrlNotExit"}},
    {"LengthTooLong", Fault::LengthTooLong, AudioCase::Song, UIState::IDLE, {"UrlNotExit"}},
    {"LengthTooShort", Fault::LengthTooShort, AudioCase::Song, UIState::PREPLAY, {}},
    {"HtmlForAudio", Fault::Serve, AudioCase::Html, UIState::IDLE, {"UnknowError"}},
    {"GiBWithLength", Fault::Endless, AudioCase::Huge, UIState::IDLE, {"UnknowError"}},
    // Without a length there is no progress to show: the stall watches or the cap end it.
    {"GiBChunked", Fault::EndlessChunked, AudioCase::Huge, UIState::IDLE, {"UnknowError", "TimeOut", "NoInternet"}},
    // Only the connection's end marks the body's end: kept when it decodes whole.
    {"CloseDelimited", Fault::CloseDelimited, AudioCase::Song, UIState::PREPLAY, {}},
    {"CloseDelimitedCut", Fault::CloseDelimitedCut, AudioCase::Song, UIState::IDLE, {"UrlNotExit"}},
    {"CloseDelimitedHtml", Fault::CloseDelimited, AudioCase::Html, UIState::IDLE, {"UnknowError"}},
    // Longer than every stall watch, with no length: moving bytes keep it alive.
    {"PacedChunked", Fault::PacedChunked, AudioCase::Song, UIState::PREPLAY, {}, 7000},
};

void CheckLoadingFault(const AudioCase& c) {
  TempFolder folder("loading");
  FaultServer server;
  server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"tune"}).ToJson(),
               "application/json");
  const std::string& song = GameRig::ShortSong();
  server.Route("/audio/tune", c.fault, c.body == AudioCase::Html ? kHtml : song,
               c.body == AudioCase::Html ? "text/html" : "audio/wav", c.body == AudioCase::Huge ? kGiB : c.paceMs);

  GameRig rig;
  tovo::AppOptions options;
  options.catalogUrl = server.url("/dravel.json");
  rig.Launch(folder.path(), options);
  ASSERT_TRUE(rig.RunUntilState(UIState::IDLE, 6.0)) << rig.LastLines(20);
  rig.RunUntil([] { return false; }, 0.5);
  ASSERT_TRUE(rig.Play("tune"));
  ASSERT_EQ(UIManager::State(), UIState::LOADINGGAME) << rig.LastLines(20);
  rig.ResetFrameWatch();
  std::string shownBytes;
  ASSERT_TRUE(rig.RunUntil(
      [&] {
        const tovo::UILoading* loading = UIManager::instance ? UIManager::instance->uiLoading : nullptr;
        if (loading && loading->subTxt && loading->subTxt->text().find(" MB") != std::string::npos) {
          shownBytes = loading->subTxt->text();
        }
        return UIManager::State() == UIState::IDLE || UIManager::State() == UIState::PREPLAY;
      },
      15.0))
      << rig.LastLines(30);
  // Without a length the panel counts what came.
  if (c.fault == Fault::PacedChunked) {
    EXPECT_NE(shownBytes, "") << "no megabytes shown";
  }
  const double frameMs = rig.LongestFrameMs();

  std::printf("audio %s: %s after %.1f s, longest frame %.1f ms, %lld body bytes sent\n", c.name,
              tovo::ToString(UIManager::State()), rig.Now(), frameMs,
              static_cast<long long>(server.bytesSent("/audio/tune")));
  const fs::path cache = folder.path() / "tune.mp3";
  EXPECT_EQ(UIManager::State(), c.ends) << rig.LastLines(30);
  if (c.ends == UIState::PREPLAY) {
    ASSERT_TRUE(fs::exists(cache));
    // What was promised and delivered in full: the whole song, or the shorter length the
    // server announced.
    const std::string cached = ReadFile(cache);
    EXPECT_TRUE(cached == song || (c.fault == Fault::LengthTooShort && cached == song.substr(0, song.size() / 2)))
        << cached.size() << " bytes cached";
    EXPECT_EQ(StrayFiles(folder.path(), "tune.mp3"), "");
  } else {
    bool logged = false;
    for (const auto& status : c.statuses) logged |= rig.Logged("Loading Game error: " + status);
    EXPECT_TRUE(logged) << rig.LastLines(30);
    EXPECT_TRUE(rig.LoggedStart("Toast: An error occurred. Please try again!")) << rig.LastLines(30);
    EXPECT_EQ(StrayFiles(folder.path()), "") << "a partial or refused download was left in the cache";
    EXPECT_LT(frameMs, kFrameLimitMs) << "a frame waited on the network";
  }
  if (c.body == AudioCase::Huge) {
    EXPECT_LT(server.bytesSent("/audio/tune"), 2 * (engine::HttpRequest::MaxBodyBytes() + 64 * kMiB));
  }
  rig.Shutdown();
  server.stop();
  EXPECT_EQ(engine::HttpRequest::PendingCount(), 0);
}

TEST(GameLoadingFaults, EachEndsAsPromisedAndCachesOnlyWholeFiles) {
  for (const AudioCase& c : kAudioCases) {
    SCOPED_TRACE(c.name);
    CheckLoadingFault(c);
  }
}

// Minutes of silence as FLAC whose header does not say how long it is, so only the
// decode itself can find out.
std::string UnsaidLengthFlac(int seconds) {
  constexpr int kRate = 22050;
  const fs::path path = fs::temp_directory_path() / ("tovo-unsaid-" + std::to_string(getpid()) + ".flac");
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!sf) return {};
  const std::vector<short> second(kRate, 0);
  for (int i = 0; i < seconds; ++i) sf_write_short(sf, second.data(), kRate);
  sf_close(sf);
  std::string flac = ReadFile(path);
  fs::remove(path);
  if (flac.size() < 26) return {};
  // STREAMINFO's 36-bit sample count, at bytes 21 to 25, set to 0: "not known".
  flac[21] = static_cast<char>(flac[21] & 0xF0);
  for (int i = 22; i < 26; ++i) flac[i] = 0;
  return flac;
}

// A song far past the duration cap is decoded off the main thread until the cap, then
// refused: the frames go on meanwhile, and nothing of it is kept.
TEST(GameLoadingFaults, ASongPastTheCapIsRefusedWhileTheFramesGoOn) {
  const std::string flac = UnsaidLengthFlac(20 * 60);
  ASSERT_FALSE(flac.empty());
  TempFolder folder("long-song");
  FaultServer server;
  server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"tune"}).ToJson(),
               "application/json");
  server.Route("/audio/tune", Fault::Serve, flac, "audio/flac");
  engine::AudioDecoder::SetMaxSeconds(10 * 60);

  GameRig rig;
  tovo::AppOptions options;
  options.catalogUrl = server.url("/dravel.json");
  rig.Launch(folder.path(), options);
  ASSERT_TRUE(rig.RunUntilState(UIState::IDLE, 6.0)) << rig.LastLines(20);
  rig.RunUntil([] { return false; }, 0.5);
  ASSERT_TRUE(rig.Play("tune"));
  rig.ResetFrameWatch();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(rig.RunUntilState(UIState::IDLE, 30.0)) << rig.LastLines(30);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frameMs = rig.LongestFrameMs();
  engine::AudioDecoder::SetMaxSeconds(engine::AudioDecoder::kDefaultMaxSeconds);
  std::printf("long song: refused after %.1f s, longest frame %.1f ms\n", seconds, frameMs);

  EXPECT_TRUE(rig.Logged("Load file '" + (folder.path() / "tune.mp3").string() +
                         "' does not decode: the song is longer than 10 minutes"))
      << rig.LastLines(30);
  EXPECT_TRUE(rig.Logged("Loading Game error: UnknowError")) << rig.LastLines(30);
  EXPECT_EQ(StrayFiles(folder.path()), "") << "the refused song was kept";
  EXPECT_LT(frameMs, kFrameLimitMs) << "a frame waited on the decode";
  rig.Shutdown();
  server.stop();
}

}  // namespace
}  // namespace hardening
