/*
 * Tests the content server over real HTTP on the loopback address. One server and one generated
 * folder serve the whole suite: set-up starts the server, lets the generator fill the folder with
 * links to that server's port, and adds files and symbolic links for the path tests. The tests
 * then fetch through the game's own request class or a plain HTTP client, or call the path
 * resolver directly. They share the folder and the request log, so a test must leave the files
 * alone and count log lines relative to what was there before.
 */
#include "../../tools/tovo-content-server/ContentServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../tools/tovo-songgen/ContentWriter.h"
#include "content/ContentTestSupport.h"
#include "data/DemoSongs.h"
#include "data/GameData.h"
#include "platform/audio/AudioDecoder.h"

namespace {

using contentserver::ContentServer;
using tovo::DemoSongs;

constexpr const char* kSong = "pixel-quest";
constexpr const char* kSecret = "not for the game";

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One server for the suite over a folder the generator filled, as a player's machine
// would have it: a short song, its catalog, and a few traps around them.
class ContentServerTest : public ::testing::Test {
 protected:
  // The order matters. The server starts first because port 0 lets the system choose a port, and
  // the catalog's base URL needs that number before the generator runs. The files therefore appear
  // while the server is already running.
  static void SetUpTestSuite() {
    folder_ = new contenttest::TempFolder("tovo-content-server");
    site_ = folder_->path() / "site";
    std::filesystem::create_directories(site_);
    // Requests are answered off the test's thread, so the log is guarded by a mutex here and in
    // LogLinesWith.
    server_ = new ContentServer(site_, [](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back(line);
    });
    std::string error;
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, error)) << error;

    songgen::ContentOptions options;
    options.outDir = site_;
    options.secondsScale = contenttest::kShortScale;
    options.only = kSong;
    options.baseUrl = Url("");
    std::vector<songgen::SongReport> reports;
    ASSERT_TRUE(songgen::ContentWriter::Write(options, reports, error)) << error;
    catalogText_ = songgen::ContentWriter::CatalogText(options);

    // Lies beside the served folder, not in it. Finding this text in an answer means that a
    // request got out.
    WriteText(folder_->path() / "secret.txt", kSecret);
    WriteText(site_ / "jingle.mp3", "ID3 not really");
    WriteText(site_ / "notes.bin", "raw");
    // One link leads to the parent, where the secret is; the other points back into the served
    // folder. Together they separate refusing escapes from refusing links altogether.
    std::filesystem::create_directory_symlink(folder_->path(), site_ / "escape");
    std::filesystem::create_directory_symlink(site_ / "audio", site_ / "inner-link");
  }

  // Stops the server before the folder it serves from is removed.
  static void TearDownTestSuite() {
    if (server_) server_->Stop();
    delete server_;
    server_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  // Usable only once the server has started, since the port is unknown until then.
  static std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
  }

  static httplib::Client Client() {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
  }

  static size_t LogLinesWith(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex_);
    size_t n = 0;
    // Each comparison adds 0 or 1, so a line counts once however often it holds the text.
    for (const std::string& line : log_) n += line.find(text) != std::string::npos;
    return n;
  }

  // Static because GoogleTest makes a new fixture object for each test, while the server, the
  // folder and the log must last for the suite.
  static inline contenttest::TempFolder* folder_ = nullptr;
  static inline std::filesystem::path site_;
  static inline std::string catalogText_;
  static inline ContentServer* server_ = nullptr;
  static inline std::mutex logMutex_;
  static inline std::vector<std::string> log_;
};

TEST_F(ContentServerTest, ServesTheCatalogAndTheSongItNames) {
  const auto catalogRequest = contenttest::Fetch(Url("/dravel.json"));
  ASSERT_EQ(catalogRequest->error(), "");
  std::string error;
  const auto catalog = tovo::GameData::FromJson(catalogRequest->text(), error);
  ASSERT_TRUE(catalog.has_value()) << error;
  ASSERT_EQ(catalog->tracks.size(), 1u);
  const tovo::SongData& track = *catalog->tracks.front();
  EXPECT_EQ(track.code, kSong);
  EXPECT_EQ(track.urlAudio, Url("/audio/pixel-quest.ogg"));

  // Follows the address from the catalog instead of building one, so the generator's base URL and
  // the server have to agree. The exact frame count shows that the song arrived whole.
  const auto audio = contenttest::Fetch(track.urlAudio);
  ASSERT_EQ(audio->error(), "");
  const auto clip = engine::AudioDecoder::Decode(audio->bytes().data(), audio->bytes().size(), kSong);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frames(), DemoSongs::TotalFrames(*DemoSongs::Find(kSong), contenttest::kShortScale));
}

// Besides matching the expected text byte for byte, no ".part" file may remain beside the finished
// catalog.
TEST_F(ContentServerTest, TheCatalogFileIsTheGeneratorsCatalogText) {
  const std::vector<uint8_t> bytes = contenttest::ReadBytes(site_ / "dravel.json");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), catalogText_);
  EXPECT_FALSE(std::filesystem::exists(site_ / "dravel.json.part"));
}

TEST_F(ContentServerTest, SendsTheContentTypeAndLengthOfEachFile) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/dravel.json", "application/json"},
      {"/audio/pixel-quest.ogg", "audio/ogg"},
      {"/jingle.mp3", "audio/mpeg"},
      {"/notes.bin", "application/octet-stream"},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = client.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
    // The leading slash has to go: joined as it is, "/notes.bin" would count as an absolute path
    // and replace site_.
    const auto size = std::filesystem::file_size(site_ / std::string(c.path).substr(1));
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(size));
    EXPECT_EQ(res->body.size(), size);
  }
}

TEST_F(ContentServerTest, NeverServesAFileOutsideTheFolder) {
  auto client = Client();
  // Plain dots, dots after a real folder, percent-encoded dots, and a symbolic link that leaves
  // the root without any dots.
  for (const char* path : {"/../secret.txt", "/audio/../../secret.txt", "/%2e%2e/secret.txt",
                           "/escape/secret.txt"}) {
    SCOPED_TRACE(path);
    const auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->status == 403 || res->status == 404) << res->status;
    EXPECT_EQ(res->body.find(kSecret), std::string::npos);
  }
  const auto inside = client.Get("/inner-link/pixel-quest.ogg");
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->status, 200) << "a link that stays inside the folder is fine";
}

TEST_F(ContentServerTest, ResolvesRequestPathsInsideTheRootOnly) {
  // The root is made canonical because results come back with links resolved, and the temporary
  // folder may itself lie behind one.
  const std::filesystem::path root = std::filesystem::canonical(site_);
  EXPECT_EQ(ContentServer::Resolve(site_, "/dravel.json"), root / "dravel.json");
  EXPECT_EQ(ContentServer::Resolve(site_, "/audio//./pixel-quest.ogg"),
            root / "audio" / "pixel-quest.ogg");
  // A path need not exist to resolve; a missing file becomes a 404 only when it is served.
  EXPECT_EQ(ContentServer::Resolve(site_, "/missing/but/fine.ogg"), root / "missing/but/fine.ogg");
  // An empty result means refused. The explicit length 4 keeps the NUL byte inside the string,
  // which would otherwise end at "/a".
  for (const std::string& bad : {std::string(""), std::string("dravel.json"),
                                 std::string("/../secret.txt"), std::string("/a/../../b"),
                                 std::string("/a\\..\\b"), std::string("/a\0b", 4),
                                 std::string("/escape/secret.txt")}) {
    EXPECT_TRUE(ContentServer::Resolve(site_, bad).empty()) << bad;
  }
}

TEST_F(ContentServerTest, IsReadOnly) {
  auto client = Client();
  const auto post = client.Post("/dravel.json", "{}", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  const auto put = client.Put("/new.json", "{}", "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 405);
  const auto del = client.Delete("/dravel.json");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->status, 405);
  // Looks at the disk as well, since a 405 status alone would not show that nothing was written or
  // deleted.
  EXPECT_TRUE(std::filesystem::exists(site_ / "dravel.json"));
  EXPECT_FALSE(std::filesystem::exists(site_ / "new.json"));
}

TEST_F(ContentServerTest, AMissingFileIsNotFoundForTheGameToo) {
  const auto request = contenttest::Fetch(Url("/audio/no-such-song.ogg"));
  EXPECT_EQ(request->responseCode(), 404);
  EXPECT_NE(request->error(), "");
}

TEST_F(ContentServerTest, LogsOneLinePerRequest) {
  // Another test may have fetched this file already, so only the increase is compared exactly.
  const size_t before = LogLinesWith(" GET /notes.bin ");
  auto client = Client();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.Get("/notes.bin"));
  // The line is written after the answer goes out; give the worker a moment.
  EXPECT_TRUE(contenttest::WaitUntil([&] { return LogLinesWith(" GET /notes.bin ") == before + 3; }));
  EXPECT_GE(LogLinesWith("127.0.0.1 GET /notes.bin 200 3 bytes"), 3u);
}

TEST(ContentServerStartTest, RefusesAMissingFolderAndATakenPort) {
  contenttest::TempFolder folder("tovo-content-start");
  std::string error;
  ContentServer missing(folder.path() / "nowhere");
  EXPECT_FALSE(missing.Start("127.0.0.1", 0, error));
  EXPECT_NE(error.find("no such folder"), std::string::npos) << error;

  ContentServer first(folder.path());
  ASSERT_TRUE(first.Start("127.0.0.1", 0, error)) << error;
  ContentServer second(folder.path());
  // Clears the message of the first refusal, so the text checked below must come from the taken
  // port.
  error.clear();
  EXPECT_FALSE(second.Start("127.0.0.1", first.port(), error));
  EXPECT_FALSE(error.empty());
  first.Stop();
  // The second call checks that stopping a stopped server does no harm.
  first.Stop();
  EXPECT_FALSE(first.running());
}

}  // namespace
