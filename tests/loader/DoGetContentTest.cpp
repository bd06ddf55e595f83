/*
 * Tests fetching a song through the cache folder. DoGetContent looks for the cached file first and
 * opens it if it is there; otherwise it downloads and stores the file. The overload with a
 * time-out makes a single attempt, which after a fresh download ends in PasserError without
 * opening the song. The overload without one tries a second time, and that attempt finds the
 * stored file and opens it. An Outcome collects statuses, clip and progress with their times,
 * while the tests run frames until it is answered.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "loader/LoaderFixture.h"

namespace loadertest {
namespace {

using tovo::DataHelper;
using tovo::ProcessStatus;
using tovo::WWWStatus;

class DoGetContentTest : public LoaderTest {};

TEST_F(DoGetContentTest, CachedSongOpensOfflineWithoutDownloading) {
  // The file is put in place before the start, since the cache lookup is the first thing the
  // sequence does.
  WriteFile(data / "s01.mp3", SineWav(0.25));
  engine::Network::SetForcedOffline(true);
  Outcome out;
  Start(DataHelper::DoGetContent(server.url("/s01.mp3"), "s01.mp3", out.Done(), out.Progress()));
  ASSERT_TRUE(RunUntil([&] { return out.answered(); }, 5.0));

  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::Success)});
  ASSERT_TRUE(out.clip);
  EXPECT_NEAR(out.clip->length(), 0.25, 1e-3);
  ASSERT_GE(out.progress.size(), 2u);
  // A cache hit reports a finished download at once, although nothing was fetched, and what
  // follows belongs to opening.
  EXPECT_EQ(out.progress.front(), std::make_pair(Phase(ProcessStatus::Download), 1.0f));
  for (size_t i = 1; i < out.progress.size(); ++i) EXPECT_EQ(out.progress[i].first, Phase(ProcessStatus::Open));
  EXPECT_EQ(out.progress.back().second, 1.0f);
  EXPECT_EQ(server.totalRequests(), 0);
  EXPECT_FALSE(Logged("Try again!!!"));
  EXPECT_TRUE(Logged("check file 's01.mp3' has been downloaded???"));
  EXPECT_TRUE(Logged("Load file '" + CachePath("s01.mp3") + "'"));
}

TEST_F(DoGetContentTest, SingleAttemptStoresTheDownloadWithoutOpeningIt) {
  const std::string song = SineWav(0.25);
  server.SetFile("/s01.mp3", song, "audio/mpeg");
  Outcome out;
  // The explicit time-out of 3 s selects the single attempt.
  Start(DataHelper::DoGetContent(server.url("/s01.mp3"), "s01.mp3", 3.0f, out.Done(), out.Progress()));
  ASSERT_TRUE(RunUntil([&] { return out.answered(); }, 5.0));

  // PasserError does not mean a lost download here: the file is complete in the cache, it has just
  // not been opened.
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::PasserError)});
  EXPECT_FALSE(out.clip);
  for (const auto& [phase, fraction] : out.progress) EXPECT_EQ(phase, Phase(ProcessStatus::Download));
  ASSERT_TRUE(fs::exists(data / "s01.mp3"));
  EXPECT_EQ(fs::file_size(data / "s01.mp3"), song.size());
  // The listing must match exactly, so a leftover file under another name would fail too.
  EXPECT_EQ(Listing(data), std::vector<std::string>{"s01.mp3"}) << "no temporary file is left behind";
}

TEST_F(DoGetContentTest, FirstDownloadBecomesPlayableOnTheRetry) {
  server.SetFile("/s01.mp3", SineWav(0.5), "audio/mpeg");
  Outcome out;
  const double start = Now();
  Start(DataHelper::DoGetContent(server.url("/s01.mp3"), "s01.mp3", out.Done(), out.Progress()));
  ASSERT_TRUE(RunUntil([&] { return out.answered(); }, 10.0));

  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::Success)}) << "the PasserError is swallowed";
  ASSERT_TRUE(out.clip);
  EXPECT_NEAR(out.clip->length(), 0.5, 1e-3);
  // One request for two attempts: the second one is served from the cache.
  EXPECT_EQ(server.requestCount("/s01.mp3"), 1);
  EXPECT_EQ(CountLogged("Try again!!!"), 1);

  // The second attempt begins by finding the cache file: (Download, 1.0), a second later.
  const std::pair<int, float> cacheHit{Phase(ProcessStatus::Download), 1.0f};
  size_t hit = 0;
  while (hit < out.progress.size() && out.progress[hit] != cacheHit) ++hit;
  ASSERT_LT(hit, out.progress.size());
  // At least a second passes between the attempts. A (Download, 1.0) reported by the first attempt
  // would be found earlier and fail here.
  EXPECT_GE(out.progressAt[hit] - start, 1.0);
  EXPECT_LT(out.progressAt[hit] - start, 4.0);
  for (size_t i = hit + 1; i < out.progress.size(); ++i) EXPECT_EQ(out.progress[i].first, Phase(ProcessStatus::Open));
}

// A stalled answer cannot be outrun, so these frames run unpaced: the outcome is the same
// and the test takes milliseconds instead of seven real seconds.
TEST_F(DoGetContentTest, TwoStalledAttemptsReportOneTimeOutAfterSevenSeconds) {
  Outcome out;
  const double start = Now();
  Start(DataHelper::DoGetContent(server.url("/stall"), "s01.mp3", out.Done(), out.Progress()));
  ASSERT_TRUE(RunUntil([&] { return out.answered(); }, 12.0, false));
  // Two more seconds show that neither a third attempt nor a second answer follows.
  RunFor(2.0, false);

  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::TimeOut)});
  // Seven seconds are two time-outs and the pause of about one second between the attempts, which
  // leaves about three seconds for each attempt. The margins allow for frame steps.
  EXPECT_GE(out.doneAt - start, 6.5);
  EXPECT_LE(out.doneAt - start, 7.7);
  // Both attempts log their time-out, but the status of the first is swallowed, so the caller sees
  // one.
  EXPECT_EQ(CountLogged("Load 's01.mp3' is time out"), 2);
  EXPECT_EQ(CountLogged("Try again!!!"), 1);
  EXPECT_TRUE(Listing(data).empty());
}

TEST_F(DoGetContentTest, ZeroByteAnswerIsAnErrorAndStoresNothing) {
  Outcome out;
  Start(DataHelper::DoGetContent(server.url("/empty"), "s01.mp3", 3.0f, out.Done(), out.Progress()));
  ASSERT_TRUE(RunUntil([&] { return out.answered(); }, 5.0));
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::UnknowError)});
  // An empty file in the cache would be found by the next fetch in place of the song, so nothing
  // may be stored.
  EXPECT_TRUE(Listing(data).empty());
  EXPECT_TRUE(LoggedStarting("Load 's01.mp3' is empty"));
}

// A sign-in portal answering in place of the song: the page is cached, fails to open, is
// deleted, and the next try downloads the real song.
TEST_F(DoGetContentTest, CachedWebPageIsDeletedAndDownloadedAgain) {
  server.SetFile("/s01.mp3", kHtmlPage, "text/html");
  Outcome first;
  Start(DataHelper::DoGetContent(server.url("/s01.mp3"), "s01.mp3", first.Done(), first.Progress()));
  ASSERT_TRUE(RunUntil([&] { return first.answered(); }, 10.0));
  // The first attempt stores the page and its PasserError is swallowed. The second attempt finds
  // the page, cannot open it and reports the error; no third attempt follows within this call.
  EXPECT_EQ(first.statuses, std::vector<int>{Code(WWWStatus::UnknowError)});
  // The cache is consulted before the server, so a page left there would block the real song on
  // later fetches.
  EXPECT_FALSE(fs::exists(data / "s01.mp3"));
  EXPECT_TRUE(Logged("Load file Error -> Delete '" + CachePath("s01.mp3") + "'"));

  server.SetFile("/s01.mp3", SineWav(0.25), "audio/mpeg");
  Outcome second;
  Start(DataHelper::DoGetContent(server.url("/s01.mp3"), "s01.mp3", second.Done(), second.Progress()));
  ASSERT_TRUE(RunUntil([&] { return second.answered(); }, 10.0));
  EXPECT_EQ(second.statuses, std::vector<int>{Code(WWWStatus::Success)});
  EXPECT_TRUE(second.clip);
  // One request for the page and one for the song; the attempts that opened a cached file made
  // none.
  EXPECT_EQ(server.requestCount("/s01.mp3"), 2);
}

TEST_F(DoGetContentTest, EmptyUrlWithoutCacheFileIsNotFound) {
  Outcome out;
  Start(DataHelper::DoGetContent("", "s01.mp3", 3.0f, out.Done(), out.Progress()));
  // No frame is run between Start and this check. The finished download is reported before the
  // answer, as with a cache hit, so that report alone does not prove that a file exists.
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::FileNotFound)}) << "answered inside the start call";
  EXPECT_EQ(out.progress, (std::vector<std::pair<int, float>>{{Phase(ProcessStatus::Download), 1.0f}}));
  EXPECT_TRUE(Logged("Load file '" + CachePath("s01.mp3") + "' is not found!"));
}

// A slow body that keeps moving: the time-out counts only time without new progress.
TEST_F(DoGetContentTest, SlowButMovingDownloadNeverTimesOut) {
  constexpr float kTimeOut = 0.3f;
  // 20 pieces of 1000 bytes. The 60 ms between them is well below the time-out of 300 ms, while
  // the whole takes about four times as long as the time-out.
  server.SetSlowBody(20000, 1000, 60);  // 5 % every 60 ms: about 1.2 s in all
  Outcome out;
  const double start = Now();
  Start(DataHelper::DoGetContent(server.url("/slow"), "s01.mp3", kTimeOut, out.Done(), out.Progress()));
  ASSERT_TRUE(RunUntil([&] { return out.answered(); }, 20.0));
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::PasserError)});
  // A time-out counted from the start would have ended the download at 0.3 s, so lasting beyond
  // 0.6 s rules that out.
  EXPECT_GT(out.doneAt - start, 2 * kTimeOut) << "the download must outlast the time-out to show anything";
  EXPECT_GE(out.progress.size(), 4u);
  EXPECT_EQ(fs::file_size(data / "s01.mp3"), 20000u);
}

// Holds a function instead of a finished coroutine, so that each case builds its sequence inside
// the loop with its own Outcome.
struct StopCase {
  const char* name;
  std::function<engine::Coroutine(const testsupport::LoopbackServer&, Outcome&)> make;
};

// Stopped midway, a sequence calls back nothing and lets its request go at once.
TEST_F(DoGetContentTest, StoppedSequenceReportsNothingAndReleasesItsRequest) {
  // Both overloads are covered because in the retrying one the stop must also reach the request of
  // the attempt that is running.
  const StopCase cases[] = {
      {"retrying fetch",
       [](const testsupport::LoopbackServer& s, Outcome& o) {
         return DataHelper::DoGetContent(s.url("/stall"), "s01.mp3", o.Done(), o.Progress());
       }},
      {"single attempt",
       [](const testsupport::LoopbackServer& s, Outcome& o) {
         return DataHelper::DoGetContent(s.url("/stall"), "s01.mp3", 3.0f, o.Done(), o.Progress());
       }},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is static and may include requests from elsewhere, so the test compares with the
    // value before the start and not with zero.
    const int before = engine::HttpRequest::PendingCount();
    Outcome out;
    engine::CoroutineHandle handle = Start(c.make(server, out));
    // Half a second is long enough to send the request and short of the 3 s time-out, so it is
    // still pending when the sequence is stopped.
    RunFor(0.5, false);
    EXPECT_EQ(engine::HttpRequest::PendingCount(), before + 1);
    helper->StopCoroutine(handle);
    // No frame runs after StopCoroutine, so the request must be released within that call.
    EXPECT_EQ(engine::HttpRequest::PendingCount(), before);
    // Eight seconds outlast the seven that two stalled attempts take, so a late time-out or a
    // retry would show up.
    RunFor(8.0, false);
    EXPECT_FALSE(out.answered());
    EXPECT_TRUE(out.progress.empty());
    EXPECT_TRUE(Listing(data).empty());
  }
}

}  // namespace
}  // namespace loadertest
