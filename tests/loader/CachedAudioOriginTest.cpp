// A cached song remembers the address it came from: audio moved to another address is
// downloaded again, whatever the catalog's update time says.
#include <gtest/gtest.h>

#include "LoaderFixture.h"
#include "data/CachedAudioOrigin.h"

namespace loadertest {
namespace {

using tovo::CachedAudioOrigin;
using tovo::DataHelper;
using tovo::WWWStatus;

class CachedAudioOriginTest : public LoaderTest {
 protected:
  // The retrying fetch to its end.
  Outcome Fetch(const std::string& url) {
    Outcome out;
    Start(DataHelper::DoGetContent(url, "s01.mp3", out.Done(), out.Progress()));
    EXPECT_TRUE(RunUntil([&] { return out.answered(); }, 10.0));
    return out;
  }
};

TEST_F(CachedAudioOriginTest, AnotherAddressIsDownloadedAgain) {
  const std::string first = SineWav(0.25);
  server.SetFile("/v1/s01.mp3", first, "audio/mpeg",
                 {{"ETag", "\"v1-abc\""}, {"Last-Modified", "Wed, 21 Oct 2026 07:28:00 GMT"}});
  server.SetFile("/v2/s01.mp3", SineWav(0.5), "audio/mpeg");

  Outcome out = Fetch(server.url("/v1/s01.mp3"));
  ASSERT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::Success)});
  auto origin = CachedAudioOrigin::Find("s01.mp3");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->url, server.url("/v1/s01.mp3"));
  EXPECT_EQ(origin->etag, "\"v1-abc\"");
  EXPECT_EQ(origin->lastModified, "Wed, 21 Oct 2026 07:28:00 GMT");
  EXPECT_EQ(origin->length, static_cast<int64_t>(first.size()));

  // The same address: the cached file, no request.
  out = Fetch(server.url("/v1/s01.mp3"));
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::Success)});
  EXPECT_EQ(server.requestCount("/v1/s01.mp3"), 1);

  // Another address under the same file name: downloaded, and that is what plays.
  out = Fetch(server.url("/v2/s01.mp3"));
  ASSERT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::Success)});
  ASSERT_TRUE(out.clip);
  EXPECT_NEAR(out.clip->length(), 0.5, 1e-3);
  EXPECT_EQ(server.requestCount("/v2/s01.mp3"), 1);
  origin = CachedAudioOrigin::Find("s01.mp3");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->url, server.url("/v2/s01.mp3"));
  EXPECT_EQ(origin->etag, "") << "this server sent none";
  EXPECT_EQ(Listing(data), std::vector<std::string>{"s01.mp3"});
}

// A file cached before origins were recorded is kept: nothing says it is out of date.
TEST_F(CachedAudioOriginTest, AFileWithoutARecordIsKept) {
  WriteFile(data / "s01.mp3", SineWav(0.25));
  const Outcome out = Fetch(server.url("/elsewhere.mp3"));
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::Success)});
  EXPECT_EQ(server.totalRequests(), 0);
}

// Forgetting a cache file forgets where it came from, and a file that does not decode
// takes its record with it.
TEST_F(CachedAudioOriginTest, TheRecordGoesWithTheFile) {
  server.SetFile("/s01.mp3", SineWav(0.25), "audio/mpeg");
  ASSERT_EQ(Fetch(server.url("/s01.mp3")).statuses, std::vector<int>{Code(WWWStatus::Success)});
  ASSERT_TRUE(CachedAudioOrigin::Find("s01.mp3"));
  ASSERT_TRUE(DataHelper::ForgetCachedFile("s01.mp3"));
  EXPECT_FALSE(CachedAudioOrigin::Find("s01.mp3"));

  server.SetFile("/page.mp3", kHtmlPage, "text/html");
  Fetch(server.url("/page.mp3"));
  EXPECT_FALSE(fs::exists(data / "s01.mp3"));
  EXPECT_FALSE(CachedAudioOrigin::Find("s01.mp3"));
}

}  // namespace
}  // namespace loadertest
