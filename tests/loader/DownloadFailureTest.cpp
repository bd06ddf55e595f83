#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "loader/LoaderFixture.h"

namespace loadertest {
namespace {

using tovo::DataHelper;
using tovo::WWWStatus;

class DownloadFailureTest : public LoaderTest {
 protected:
  Outcome FetchOnce(const std::string& url, const std::string& fileName) {
    Outcome out;
    Start(DataHelper::DoGetContent(url, fileName, 3.0f, out.Done(), out.Progress()));
    EXPECT_TRUE(RunUntil([&] { return out.answered(); }, 5.0)) << url;
    return out;
  }
};

TEST_F(DownloadFailureTest, FailedDownloadsMapToTheirStatus) {
  // A 64-character label fails the look-up at once, with or without a name server.
  const std::string noHost = "http://" + std::string(64, 'a') + ".invalid/s01.mp3";
  struct Case {
    std::string url;
    WWWStatus want;
    std::string logged;
  };
  const Case cases[] = {
      {noHost, WWWStatus::NoInternet, "Load 's01.mp3': Couldn't resolve host name"},
      {server.url("/status/404"), WWWStatus::UrlNotExit, "Load 's01.mp3': "},
      {server.url("/status/500"), WWWStatus::UrlNotExit, "Load 's01.mp3': "},
      {"http://127.0.0.1:1/s01.mp3", WWWStatus::UrlNotExit, "Load 's01.mp3': "},
      // Catalog content comes from the web only, whatever the catalog says.
      {"file:///etc/hostname", WWWStatus::UrlNotExit, "Load 's01.mp3' is refused: only http and https"},
      {"ftp://127.0.0.1/s01.mp3", WWWStatus::UrlNotExit, "Load 's01.mp3' is refused: only http and https"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Outcome out = FetchOnce(c.url, "s01.mp3");
    EXPECT_EQ(out.statuses, std::vector<int>{Code(c.want)});
    EXPECT_TRUE(LoggedStarting(c.logged));
    EXPECT_TRUE(Listing(data).empty());
  }
}

TEST_F(DownloadFailureTest, OfflineWithoutCacheFileAsksNoServer) {
  server.SetFile("/s01.mp3", SineWav(), "audio/mpeg");
  engine::Network::SetForcedOffline(true);
  Outcome out;
  Start(DataHelper::DoGetContent(server.url("/s01.mp3"), "s01.mp3", 3.0f, out.Done(), out.Progress()));
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::NoInternet)}) << "answered inside the start call";
  EXPECT_EQ(server.totalRequests(), 0);
}

// A cache file name must name a file directly inside the data folder; anything else is
// refused before the disk or the network is touched.
TEST_F(DownloadFailureTest, FileNamesThatLeaveTheDataFolderAreRefused) {
  server.SetFile("/s01.mp3", SineWav(), "audio/mpeg");
  WriteFile(root() / "x.mp3.keep", "not to be touched");
  // A code too long for a file name is refused too, with its own status, rather than
  // failing at the write and being taken for a lost connection.
  const std::string longest(239, 'n');
  for (const std::string& name : std::vector<std::string>{"../x.mp3", "a/b.mp3", "a\\b.mp3", "/tmp/x.mp3", "..", ".", "",
                                                          longest + "x"}) {
    SCOPED_TRACE(name.size());
    const Outcome out = FetchOnce(server.url("/s01.mp3"), name);
    EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::BadFileName)});
    EXPECT_TRUE(LoggedStarting("Load '" + name.substr(0, 200))) << name;
  }
  EXPECT_EQ(server.totalRequests(), 0);
  EXPECT_TRUE(Listing(data).empty());
  EXPECT_EQ(Listing(root()).size(), 2u) << "only the data folder and the untouched file";

  const Outcome longestKept = FetchOnce(server.url("/s01.mp3"), longest);
  EXPECT_EQ(longestKept.statuses, std::vector<int>{Code(WWWStatus::PasserError)});
  EXPECT_EQ(Listing(data).size(), 1u);
}

TEST_F(DownloadFailureTest, BodyOverTheSizeCapStoresNothing) {
  engine::HttpRequest::SetMaxBodyBytes(1000);
  server.SetFile("/big.mp3", std::string(5000, 'x'), "audio/mpeg");
  server.SetEndlessChunk(512, 1);
  for (const std::string path : {"/big.mp3", "/endless"}) {  // announced length, and none
    SCOPED_TRACE(path);
    const Outcome out = FetchOnce(server.url(path), "s01.mp3");
    EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::UnknowError)});
    EXPECT_TRUE(LoggedStarting("Load 's01.mp3' is too large"));
    EXPECT_TRUE(Listing(data).empty());
  }
}

// The failure is left to the caller's own watch, which reports it.
TEST_F(DownloadFailureTest, CacheFileThatCannotBeWrittenEndsWithoutACallback) {
  server.SetFile("/s01.mp3", SineWav(), "audio/mpeg");
  // No account, not even root, may create a file here.
  engine::DataFolder::Set("/proc/self/fdinfo");
  Outcome out;
  engine::CoroutineHandle handle =
      Start(DataHelper::DoGetContent(server.url("/s01.mp3"), "s01.mp3", 3.0f, out.Done(), out.Progress()));
  EXPECT_TRUE(RunUntil([&] { return !handle.IsRunning(); }, 5.0));
  engine::DataFolder::Set(data);
  EXPECT_FALSE(out.answered());
  EXPECT_EQ(server.requestCount("/s01.mp3"), 1);
  EXPECT_TRUE(LoggedStarting("Load 's01.mp3' cannot be cached: "));
}

}  // namespace
}  // namespace loadertest
