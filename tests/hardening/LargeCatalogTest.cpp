// A catalog of 20,000 songs, each with three minutes of beat ticks, comes through the
// catalog limit and reads whole; a body without end is still refused at that limit, and
// without being held in memory.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "MemoryUse.h"
#include "TempFolder.h"
#include "data/DataHelper.h"
#include "data/GameData.h"
#include "platform/net/HttpRequest.h"

namespace hardening {
namespace {

using Fault = FaultServer::Fault;
constexpr int64_t kMiB = 1024 * 1024;
constexpr int kSongs = 20000;
// The last tick falls at 1000 + 461 * 399 = 184939, and 60000 / 130 is about 461, the step between
// ticks in CatalogText.
constexpr int kTicks = 400;  // three minutes at 130 BPM

// The catalog as the catalog tool writes it, built as text (a JSON tree of it would take
// longer than the test).
std::string CatalogText() {
  std::string text = R"({"tracks":[)";
  for (int i = 0; i < kSongs; ++i) {
    if (i > 0) text += ',';
    const std::string n = std::to_string(i);
    text += R"({"id":)" + n + R"(,"code":"song-)" + n + R"(","name":"Song number )" + n +
            R"(","detail":"Some Artist","urlAudio":"http://127.0.0.1:8765/audio/song-)" + n +
            R"(.ogg","updateTime":"2026-01-01T00:00:00Z","beat":{"start":1000,"list":[)";
    // The ticks make up most of the body: one song's list is 2,564 characters with its commas, so
    // 20,000 songs carry about 51 million characters of ticks alone.
    for (int t = 0; t < kTicks; ++t) {
      if (t > 0) text += ',';
      text += std::to_string(1000 + 461 * t);
    }
    text += "]}}";
  }
  return text + "]}";
}

class LargeCatalog : public ::testing::Test {
 protected:
  void SetUp() override { engine::HttpRequest::SetSpoolFolder(folder.path().string()); }
  // The spool folder is a static setting that outlives the fixture, so it is taken back here,
  // before the folder member is destroyed.
  void TearDown() override { engine::HttpRequest::SetSpoolFolder(""); }

  // Polls the request every 2 ms and keeps the largest heap growth seen in peakGrowth; a spike
  // between two samples goes unnoticed. After 120 seconds it returns the request even if
  // unfinished, so callers must check isDone() before they read a result.
  std::shared_ptr<engine::HttpRequest> Fetch(const std::string& url, int64_t& peakGrowth) {
    // Measured before the request exists, so a catalog text the test already holds does not count
    // as growth.
    const int64_t base = MemoryUse::LiveHeap();
    peakGrowth = 0;
    auto request = engine::HttpRequest::Get(url, tovo::DataHelper::kMaxCatalogBytes);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!request->isDone() && std::chrono::steady_clock::now() < until) {
      peakGrowth = std::max(peakGrowth, MemoryUse::LiveHeap() - base);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return request;
  }

  TempFolder folder{"large-catalog"};
  FaultServer server;
};

TEST_F(LargeCatalog, TwentyThousandSongsWithTheirBeatsComeThroughTheLimit) {
  const std::string catalog = CatalogText();
  std::printf("20,000 songs of %d beat ticks: %.1f MiB of catalog, the limit %lld MiB\n", kTicks,
              static_cast<double>(catalog.size()) / kMiB,
              static_cast<long long>(tovo::DataHelper::kMaxCatalogBytes / kMiB));
  // Were the catalog over the limit, the fetch below would fail for its size and say nothing about
  // reading it.
  ASSERT_LT(static_cast<int64_t>(catalog.size()), tovo::DataHelper::kMaxCatalogBytes);
  server.Route("/dravel.json", Fault::Serve, catalog, "application/json");
  int64_t peak = 0;
  auto request = Fetch(server.url("/dravel.json"), peak);
  ASSERT_TRUE(request->isDone());
  ASSERT_EQ(request->error(), "");
  std::string error;
  const auto read = tovo::GameData::FromJson(request->text(), error);
  ASSERT_TRUE(read.has_value()) << error;
  ASSERT_EQ(read->tracks.size(), static_cast<size_t>(kSongs));
  // Codes count from 0, so the last of the 20,000 is 19999; a list cut short or out of order shows
  // here.
  EXPECT_EQ(read->tracks.back()->code, "song-19999");
  EXPECT_EQ(read->tracks.back()->BeatList().size(), static_cast<size_t>(kTicks));
}

TEST_F(LargeCatalog, AnEndlessCatalogIsRefusedAtTheLimitWithoutBeingHeld) {
  for (const Fault fault : {Fault::EndlessChunked, Fault::Endless}) {
    SCOPED_TRACE(fault == Fault::Endless ? "with a length" : "without a length");
    // The product is 2,147,483,648, one more than a 32-bit int holds, hence the int64_t.
    server.Route("/dravel.json", fault, "", "application/json", int64_t{2048} * kMiB);
    int64_t peak = 0;
    auto request = Fetch(server.url("/dravel.json"), peak);
    ASSERT_TRUE(request->isDone());
    EXPECT_TRUE(request->tooLarge()) << request->error();
    EXPECT_LE(request->downloadedBytes(), tovo::DataHelper::kMaxCatalogBytes);
    EXPECT_TRUE(request->bytes().empty());
    // Far below the catalog limit's worth of bytes, so a body gathered in memory up to that limit
    // would show.
    EXPECT_LT(peak, 16 * kMiB) << "the body waited in memory";
  }
}

}  // namespace
}  // namespace hardening
