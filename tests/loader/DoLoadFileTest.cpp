#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "loader/LoaderFixture.h"

namespace loadertest {
namespace {

using tovo::DataHelper;
using tovo::ProcessStatus;
using tovo::WWWStatus;

class DoLoadFileTest : public LoaderTest {
 protected:
  Outcome Open(const fs::path& path) {
    Outcome out;
    Start(DataHelper::DoLoadFile(path.string(), out.Done(), out.Progress()));
    EXPECT_TRUE(RunUntil([&] { return out.answered(); }, 5.0)) << path;
    return out;
  }
};

// Characters that mean something in a URL stay part of the file's name.
TEST_F(DoLoadFileTest, PickedSongOpensWhateverItsName) {
  fs::create_directories(root() / "Music");
  const fs::path song = root() / "Music" / "My #1 song? 100% (live).mp3";
  WriteFile(song, SineWav(0.25));
  const Outcome out = Open(song);
  EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::Success)});
  ASSERT_TRUE(out.clip);
  EXPECT_NEAR(out.clip->length(), 0.25, 1e-3);
  ASSERT_FALSE(out.progress.empty());
  for (const auto& [phase, fraction] : out.progress) EXPECT_EQ(phase, Phase(ProcessStatus::Open));
  EXPECT_EQ(out.progress.back().second, 1.0f);
}

// Only a cache file (directly in the data folder) is deleted when it does not decode; the
// player's own files, and copies imported into a folder of their own, always stay.
TEST_F(DoLoadFileTest, UndecodableFileIsDeletedOnlyWhenItIsACacheFile) {
  fs::create_directories(root() / "Music");
  fs::create_directories(data / "music");
  struct Case {
    fs::path path;
    std::string bytes;
    bool deleted;
  };
  const Case cases[] = {
      {data / "s01.mp3", kHtmlPage, true},
      {data / "s02.mp3", SineWav(0.0), true},  // decodes to no samples at all
      {data / "music" / "song.mp3", kHtmlPage, false},
      {root() / "Music" / "song.mp3", kHtmlPage, false},
      {root() / "data" / ".." / "Music" / "other.mp3", kHtmlPage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    WriteFile(c.path, c.bytes);
    const Outcome out = Open(c.path);
    EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::UnknowError)});
    EXPECT_TRUE(Logged("Load file Error -> Delete '" + c.path.string() + "'"));
    EXPECT_EQ(fs::exists(c.path), !c.deleted);
  }
}

TEST_F(DoLoadFileTest, MissingOrUnreadableFilesAreNotFound) {
  ASSERT_EQ(mkfifo((data / "pipe.mp3").c_str(), 0600), 0);  // would hold the HTTP worker forever
  fs::create_directories(data / "folder.mp3");
  const int pendingBefore = engine::HttpRequest::PendingCount();
  for (const fs::path& path : {root() / "gone.mp3", data / "pipe.mp3", data / "folder.mp3", fs::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    Outcome out;
    Start(DataHelper::DoLoadFile(path.string(), out.Done(), out.Progress()));
    EXPECT_EQ(out.statuses, std::vector<int>{Code(WWWStatus::FileNotFound)}) << "answered inside the start call";
    EXPECT_TRUE(Logged("Load file '" + path.string() + "' is not found!"));
    EXPECT_TRUE(fs::exists(path) || path.filename() == "gone.mp3");
  }
  EXPECT_EQ(engine::HttpRequest::PendingCount(), pendingBefore) << "no file was ever opened";
}

// Only audio clips can be opened; the file itself is fine and stays.
TEST_F(DoLoadFileTest, ContentOtherThanAudioIsAnError) {
  WriteFile(data / "s01.mp3", SineWav());
  Outcome out;
  int calls = 0;
  int status = 0;
  Start(DataHelper::DoLoadFile<std::string>(
      CachePath("s01.mp3"),
      [&](int s, std::shared_ptr<std::string> content) {
        ++calls;
        status = s;
        EXPECT_FALSE(content);
      },
      out.Progress()));
  ASSERT_TRUE(RunUntil([&] { return calls > 0; }, 5.0));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(status, Code(WWWStatus::UnknowError));
  EXPECT_TRUE(Logged("File is not Audio Clip!"));
  EXPECT_TRUE(fs::exists(data / "s01.mp3"));
}

}  // namespace
}  // namespace loadertest
