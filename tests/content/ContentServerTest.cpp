/*
 * Tests the content server at three levels: its path and request-head parsers through tables, the
 * server object inside the test process, and the built program as a child process. The in-process
 * suite shares one server and one folder, filled by the song generator and then salted with links,
 * dot files and a secret beside the folder. Requests go out through the game's own fetch code, an
 * HTTP client, or raw sockets where the exact bytes matter. The server has to start before the
 * content is written, because the catalog contains URLs with its port. Tests share the folder and
 * the log, so files one of them adds stay for the rest.
 */
#include "../../tools/tovo-content-server/ContentServer.h"
#include "../../tools/tovo-content-server/ContentPath.h"
#include "../../tools/tovo-content-server/RequestHead.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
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

namespace fs = std::filesystem;
using contentserver::ContentPath;
using contentserver::ContentServer;
using contentserver::RequestHead;
using contenttest::RawConnection;
using contenttest::StatusLines;
using tovo::DemoSongs;

constexpr const char* kSong = "pixel-quest";
// The text of each file that must not be served. Tests look for it in response bodies, so a leak
// shows whatever the status says.
constexpr const char* kSecret = "not for the game";

// Replaces the file's content. The temporary stream closes at the end of the statement, so the
// text is on disk when this returns; the parent folder has to exist.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One server for the suite over a folder the generator filled, as a player's machine
// would have it: a short song, its catalog, and a few traps around them.
class ContentServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new contenttest::TempFolder("tovo-content-server");
    // The served folder lies one level down, which leaves room for a secret beside it that is
    // still within the temporary folder.
    site_ = folder_->path() / "site";
    std::filesystem::create_directories(site_);
    // The log callback is called from the server's threads while tests read the lines, hence the
    // lock.
    server_ = new ContentServer(site_, [](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back(line);
    });
    std::string error;
    // Port 0 lets the system pick a free port, which Url then reads back from the server.
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, error)) << error;

    songgen::ContentOptions options;
    options.outDir = site_;
    options.secondsScale = contenttest::kShortScale;
    options.only = kSong;
    options.baseUrl = Url("");
    std::vector<songgen::SongReport> reports;
    ASSERT_TRUE(songgen::ContentWriter::Write(options, reports, error)) << error;
    catalogText_ = songgen::ContentWriter::CatalogText(options);

    WriteText(folder_->path() / "secret.txt", kSecret);
    WriteText(site_ / "jingle.mp3", "ID3 not really");
    WriteText(site_ / "notes.bin", "raw");
    // Three links: one to the folder that holds the secret, one to a folder inside the site, and
    // one to a single song. The last two lead to content that may be served under its own name, so
    // only the link itself can be the reason to refuse them.
    std::filesystem::create_directory_symlink(folder_->path(), site_ / "escape");
    std::filesystem::create_directory_symlink(site_ / "audio", site_ / "inner-link");
    std::filesystem::create_symlink(site_ / "audio" / "pixel-quest.ogg", site_ / "audio" / "linked.ogg");
    // Dot files hold the secret too, at the top, inside a dot folder and beside the songs, so both
    // the names of folders and the names of files are covered.
    WriteText(site_ / ".env", kSecret);
    std::filesystem::create_directories(site_ / ".git");
    WriteText(site_ / ".git" / "config", kSecret);
    WriteText(site_ / "audio" / ".hidden.ogg", kSecret);
  }

  static void TearDownTestSuite() {
    // The server stops before the folder it reads from is removed.
    if (server_) server_->Stop();
    delete server_;
    server_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  // The path has to begin with a slash, or be empty for the bare base address.
  static std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
  }

  static httplib::Client Client() {
    httplib::Client client("127.0.0.1", server_->port());
    // The timeouts turn a server that does not answer into a failed request, so a test fails and
    // does not hang.
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
  }

  static size_t LogLinesWith(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex_);
    size_t n = 0;
    // A comparison counts as 1 or 0, so this adds up the lines that contain the text.
    for (const std::string& line : log_) n += line.find(text) != std::string::npos;
    return n;
  }

  // Static because gtest builds a new fixture object for every test, while these have to last for
  // the whole suite.
  static inline contenttest::TempFolder* folder_ = nullptr;
  static inline std::filesystem::path site_;
  static inline std::string catalogText_;
  static inline ContentServer* server_ = nullptr;
  static inline std::mutex logMutex_;
  static inline std::vector<std::string> log_;
};

TEST_F(ContentServerTest, ServesTheCatalogAndTheSongItNames) {
  // Takes the same way as the game: fetch the catalog, parse it, then fetch and decode the song
  // from the URL the catalog gives. A wrong base URL would therefore fail here even if both files
  // were served correctly.
  const auto catalogRequest = contenttest::Fetch(Url("/dravel.json"));
  ASSERT_EQ(catalogRequest->error(), "");
  std::string error;
  const auto catalog = tovo::GameData::FromJson(catalogRequest->text(), error);
  ASSERT_TRUE(catalog.has_value()) << error;
  ASSERT_EQ(catalog->tracks.size(), 1u);
  const tovo::SongData& track = *catalog->tracks.front();
  EXPECT_EQ(track.code, kSong);
  EXPECT_EQ(track.urlAudio, Url("/audio/pixel-quest.ogg"));

  const auto audio = contenttest::Fetch(track.urlAudio);
  ASSERT_EQ(audio->error(), "");
  const auto clip = engine::AudioDecoder::Decode(audio->bytes().data(), audio->bytes().size(), kSong);
  ASSERT_NE(clip, nullptr);
  // The expected length is worked out from the song's definition at the same shortened scale the
  // generator was given, so a cut-off file would show.
  EXPECT_EQ(clip->frames(), DemoSongs::TotalFrames(*DemoSongs::Find(kSong), contenttest::kShortScale));
}

TEST_F(ContentServerTest, TheCatalogFileIsTheGeneratorsCatalogText) {
  const std::vector<uint8_t> bytes = contenttest::ReadBytes(site_ / "dravel.json");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), catalogText_);
  // No partial file is left beside the finished catalog.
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
    // The leading slash has to go: joining a path that starts with one would drop site_ and give
    // an absolute path.
    const auto size = std::filesystem::file_size(site_ / std::string(c.path).substr(1));
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(size));
    EXPECT_EQ(res->body.size(), size);
  }
}

TEST_F(ContentServerTest, NeverServesAFileOutsideTheFolder) {
  auto client = Client();
  // Tries plain dots, dots and slashes in percent form and in either case, a link, an encoded NUL
  // before a harmless ending, encoded backslashes and an escape that is not hexadecimal.
  for (const char* path : {"/../secret.txt", "/audio/../../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                           "/audio/%2E%2E%2F%2E%2E%2Fsecret.txt", "/escape/secret.txt", "/dravel.json%00.ogg",
                           "/%5c..%5csecret.txt", "/audio/%zz.ogg"}) {
    SCOPED_TRACE(path);
    const auto res = client.Get(path);
    ASSERT_TRUE(res);
    // Which refusal applies depends on where a path is stopped, so any of the three will do. What
    // counts is that the secret is not in the answer.
    EXPECT_TRUE(res->status == 400 || res->status == 403 || res->status == 404) << res->status;
    EXPECT_EQ(res->body.find(kSecret), std::string::npos);
  }
}

TEST_F(ContentServerTest, FollowsNoLinkEvenOneThatStaysInside) {
  // A link is only ever checked before it is followed; the server follows none, so a
  // link swapped for another between the check and the open cannot lead out.
  auto client = Client();
  for (const char* path : {"/inner-link/pixel-quest.ogg", "/audio/linked.ogg", "/escape/secret.txt"}) {
    SCOPED_TRACE(path);
    const auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
  }
}

TEST_F(ContentServerTest, RefusesDotFilesAndFolders) {
  auto client = Client();
  // The last two reach a dot name only after processing: %2e decodes to a dot, and the single dot
  // in the other path is dropped before .env is met.
  for (const char* path : {"/.env", "/.git/config", "/audio/.hidden.ogg", "/%2egit/config", "/./.env"}) {
    SCOPED_TRACE(path);
    const auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(res->body.find(kSecret), std::string::npos);
  }
}

TEST_F(ContentServerTest, ALinkSwappedInDuringRequestsIsNeverServed) {
  const fs::path song = site_ / "audio" / "swap.ogg";
  const fs::path plain = site_ / "audio" / "swap.plain";
  const fs::path link = site_ / "audio" / "swap.link";
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // rename() replaces the name in one step, so every request meets either the plain
    // file or the link to the secret, never a missing name.
    for (int i = 0; !done; ++i) {
      // Errors are ignored on purpose: the remove finds nothing when the previous round renamed
      // the link away.
      std::error_code ec;
      WriteText(plain, "plain song");
      fs::remove(link, ec);
      fs::create_symlink(folder_->path() / "secret.txt", link, ec);
      // Even rounds put the plain file in place and odd rounds the link. Renaming uses the name
      // up, which is why both are prepared anew in every round.
      fs::rename(i % 2 ? link : plain, song, ec);
    }
  });
  auto client = Client();
  int plainAnswers = 0;
  int refused = 0;
  for (int i = 0; i < 600; ++i) {
    const auto res = client.Get("/audio/swap.ogg");
    ASSERT_TRUE(res);
    // Holds for every answer, whatever its status, since the swap can fall at any moment of a
    // request.
    EXPECT_EQ(res->body.find(kSecret), std::string::npos) << "request " << i << " was served the file outside";
    plainAnswers += res->status == 200;
    refused += res->status == 403;
  }
  // The thread uses this function's variables by reference, so it has to end before they do.
  done = true;
  swapper.join();
  // Both kinds of answer must turn up. Otherwise the requests never met one of the two states, and
  // the check on the secret would have proved little.
  EXPECT_GT(plainAnswers, 0);
  EXPECT_GT(refused, 0);
}

// Parts works on a path that is already decoded. Empty names and single dots are dropped, so
// "/audio//./pixel-quest.ogg" gives two names. Two dots are refused only as a whole name, which is
// why "a..b" passes. The row with a NUL gives its length of 4, because a string built from the
// bare literal would end at "/a".
TEST(ContentPathTest, SplitsDecodedPathsIntoNamesInsideTheFolderOnly) {
  const struct {
    std::string path;
    std::vector<std::string> parts;  // empty: refused
  } cases[] = {
      {"/dravel.json", {"dravel.json"}},
      {"/audio//./pixel-quest.ogg", {"audio", "pixel-quest.ogg"}},
      {"/missing/but/fine.ogg", {"missing", "but", "fine.ogg"}},
      {"/a..b/c.d.ogg", {"a..b", "c.d.ogg"}},
      {"", {}},
      {"dravel.json", {}},
      {"/../secret.txt", {}},
      {"/a/../../b", {}},
      {"/a\\..\\b", {}},
      {std::string("/a\0b", 4), {}},
      {"/.env", {}},
      {"/audio/.hidden.ogg", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> parts;
    // An empty list in the table stands for a refusal; the parts are compared only for paths that
    // are accepted.
    EXPECT_EQ(ContentPath::Parts(c.path, parts), !c.parts.empty());
    if (!c.parts.empty()) {
      EXPECT_EQ(parts, c.parts);
    }
  }
}

// Decode cuts off the query and the fragment and resolves percent escapes, but it does not judge
// names: "/%2e%2E/x" comes out as "/../x", and it is Parts that refuses it. An encoded slash
// becomes a real one, so Parts sees the names on both sides of it. The two therefore have to run
// in this order.
TEST(ContentPathTest, DecodesTheTargetsPathOnly) {
  const struct {
    const char* target;
    const char* path;  // null: refused
  } cases[] = {
      {"/audio/a%20b.ogg?x=1#y", "/audio/a b.ogg"},
      {"/%2e%2E/x", "/../x"},
      {"/a%2fb", "/a/b"},
      {"/a%zzb", nullptr},
      {"/a%2", nullptr},
      {"/a%00b", nullptr},
      {"http://127.0.0.1/dravel.json", nullptr},
      {"*", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string path;
    EXPECT_EQ(ContentPath::Decode(c.target, path), c.path != nullptr);
    if (c.path) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST(RequestHeadTest, ReadsOnlyWhatIsPlainlyOneRequest) {
  const struct {
    const char* head;
    // 0 means the head is accepted; any other value is the status to refuse it with.
    int status;
    // -1 stands for a body whose length is not known in advance, as with chunked coding.
    int64_t bodyLength;
    // HTTP/1.1 keeps the connection unless told to close it, HTTP/1.0 closes it unless told to
    // keep it. Each refused head in the table gives false, because where the next request would
    // begin is no longer certain.
    bool keepAlive;
  } cases[] = {
      {"GET /dravel.json HTTP/1.1\r\nHost: x", 0, 0, true},
      {"GET / HTTP/1.1\r\nConnection: close", 0, 0, false},
      {"GET / HTTP/1.0", 0, 0, false},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive", 0, 0, true},
      {"POST / HTTP/1.1\r\nContent-Length: 12", 0, 12, true},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 5", 0, 5, true},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked", 0, -1, false},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6", 400, 5, false},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked", 400, 5, false},
      {"POST / HTTP/1.1\r\nContent-Length: -5", 400, 0, false},
      {"POST / HTTP/1.1\r\nContent-Length: 5x", 400, 0, false},
      {"GET / HTTP/1.1\r\nContent-Length : 5", 400, 0, false},
      {"GET / HTTP/1.1\r\nX: a\r\n folded", 400, 0, false},
      {"GET / HTTP/2.0", 505, 0, false},
      {"GET /", 400, 0, false},
      {"GET  / HTTP/1.1", 400, 0, false},
      {"G(T / HTTP/1.1", 400, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    // The heads are passed without the blank line that ends them. Repeated lengths are accepted
    // when they agree, as with 5 and 5, while 5 and 6 give 400.
    const RequestHead head = RequestHead::Parse(c.head);
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(head.bodyLength, c.bodyLength);
    EXPECT_EQ(head.keepAlive, c.keepAlive);
  }
}

TEST_F(ContentServerTest, AnswersOnlyWhatIsPlainlyOneRequestAndReadsNoBodyItDoesNotWant) {
  const struct {
    const char* name;
    std::string request;
    // The start of each status line expected, in order. The whole list is compared, so one answer
    // too many fails as well as one too few.
    std::vector<std::string> answers;
  } cases[] = {
      {"a small body is dropped and the connection carries on",
       "POST /dravel.json HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}GET /notes.bin HTTP/1.1\r\nConnection: close\r\n\r\n",
       {"HTTP/1.1 405", "HTTP/1.1 200"}},
      {"requests sent together are answered in turn",
       "GET /notes.bin HTTP/1.1\r\n\r\nHEAD /notes.bin HTTP/1.1\r\n\r\nGET /nothing HTTP/1.1\r\nConnection: close\r\n\r\n",
       {"HTTP/1.1 200", "HTTP/1.1 200", "HTTP/1.1 404"}},
      {"a large body is refused unread",
       "GET /notes.bin HTTP/1.1\r\nContent-Length: 400000000\r\n\r\n" + std::string(65536, 'x') +
           "GET /notes.bin HTTP/1.1\r\n\r\n",
       {"HTTP/1.1 413"}},
      {"a body of unknown length is refused unread",
       "GET /notes.bin HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", {"HTTP/1.1 413"}},
      {"a length and a coding together smuggle nothing through",
       "POST / HTTP/1.1\r\nContent-Length: 29\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /notes.bin HTTP/1.1\r\n\r\n",
       {"HTTP/1.1 400"}},
      {"a head too large is refused", "GET /notes.bin HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
       {"HTTP/1.1 431"}},
      {"an absolute target is refused", "GET http://127.0.0.1/../secret.txt HTTP/1.1\r\n\r\n", {"HTTP/1.1 400"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A raw connection sends the bytes exactly as written, including several requests at once and
    // heads that an HTTP client would not produce.
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.connected());
    connection.Send(c.request);  // the server may close before it has read it all
    // Reading goes on until the connection ends. Each case brings that about, either with
    // Connection: close in its last request or with a refusal after which nothing more is
    // answered. In the first case the two body bytes have to be skipped, or the next head would
    // begin with "{}GET".
    EXPECT_EQ(StatusLines(connection.ReadToEnd()), c.answers);
  }
}

TEST_F(ContentServerTest, SlowClientsDoNotKeepOthersWaitingAndAreSentAwayInTime) {
  constexpr int kSlow = 100;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server_->port(), 3 * ContentServer::kHeadSeconds));
    ASSERT_TRUE(slow.back()->connected());
    // The head stops in the middle of a header, without the blank line, so the server cannot
    // answer yet.
    ASSERT_TRUE(slow.back()->Send("GET /dravel.json HTTP/1.1\r\nX-Slow: "));
  }
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    // One more header byte from each, now and then, as a client trickling its head would.
    while (dripping) {
      // A byte every half second means no connection is ever quiet for long, so a limit on silence
      // alone would not end them; the time for the whole head has to be limited. Failed sends are
      // expected once the server has closed.
      for (auto& connection : slow) connection->Send("a");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  httplib::Client client("127.0.0.1", server_->port());
  // Shorter than in the shared Client, because here the speed of the answer is what is tested.
  client.set_connection_timeout(1);
  client.set_read_timeout(1);
  for (int i = 0; i < 5; ++i) {
    const auto res = client.Get("/dravel.json");
    ASSERT_TRUE(res) << "no answer within a second while " << kSlow << " clients trickle";
    EXPECT_EQ(res->status, 200);
  }
  int sentAway = 0;
  // The bytes keep dripping while this waits, so each 408 comes in spite of a client that is still
  // sending.
  for (auto& connection : slow) sentAway += StatusLines(connection->ReadToEnd()) == std::vector<std::string>{"HTTP/1.1 408"};
  dripping = false;
  // The thread sends on the connections in slow, so it has to finish before they are destroyed.
  drip.join();
  EXPECT_EQ(sentAway, kSlow);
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
  // A 405 alone would not show that nothing happened, so the disk is checked for the deleted and
  // the uploaded file.
  EXPECT_TRUE(std::filesystem::exists(site_ / "dravel.json"));
  EXPECT_FALSE(std::filesystem::exists(site_ / "new.json"));
}

TEST_F(ContentServerTest, AMissingFileIsNotFoundForTheGameToo) {
  const auto request = contenttest::Fetch(Url("/audio/no-such-song.ogg"));
  // The game's request has to keep the status and also report an error, so a 404 page cannot pass
  // for a song.
  EXPECT_EQ(request->responseCode(), 404);
  EXPECT_NE(request->error(), "");
}

TEST_F(ContentServerTest, LogsOneLinePerRequest) {
  // Other tests ask for the same file and share the log, so only the increase is counted. The
  // spaces around the text keep longer paths from matching.
  const size_t before = LogLinesWith(" GET /notes.bin ");
  auto client = Client();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.Get("/notes.bin"));
  // The line is written after the answer goes out; give the worker a moment.
  EXPECT_TRUE(contenttest::WaitUntil([&] { return LogLinesWith(" GET /notes.bin ") == before + 3; }));
  // The file holds "raw", hence the 3 bytes. Earlier requests may have left equal lines, so this
  // is a minimum.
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
  // Emptied so that the check below sees only what the second start reports.
  error.clear();
  EXPECT_FALSE(second.Start("127.0.0.1", first.port(), error));
  EXPECT_FALSE(error.empty());
  first.Stop();
  // Stopping again has to do no harm to a server that has already stopped.
  first.Stop();
  EXPECT_FALSE(first.running());
}


// The tool itself, as `tovo-content-server DIR --port N` runs it, on a folder of its own.
class ServerProcess {
 public:
  // `fileLimit` > 0 starts it allowed that many open files.
  explicit ServerProcess(rlim_t fileLimit = 0) : folder_("tovo-content-process") {
    std::error_code ec;
    // Finds the program from the place of the running test: for build/tests/some-test it looks for
    // build/tools/tovo-content-server. If it is not there, the constructor returns without a child
    // and the tests skip themselves.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    binary_ = self.parent_path().parent_path() / "tools" / "tovo-content-server";
    if (ec || !fs::exists(binary_)) return;
    WriteText(folder_.path() / "dravel.json", R"({"tracks":[]})");
    port_ = contenttest::FreePort();
    // Made before the fork, so the child has its arguments ready and does little more than system
    // calls until it becomes the server.
    const std::string portText = std::to_string(port_);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      if (fileLimit > 0) {
        // Sets the soft and the hard limit alike, so the server cannot raise its own limit again
        // without privileges.
        const rlimit limit{fileLimit, fileLimit};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      ::execl(binary_.c_str(), binary_.c_str(), folder_.path().c_str(), "--port", portText.c_str(), nullptr);
      // Reached only when the program could not be started. _exit leaves at once, without running
      // the exit handlers or flushing the buffers the child copied from the test process.
      _exit(127);
    }
  }
  ~ServerProcess() {
    // Matters beyond tidiness: kill with -1 would signal every process this user may signal. Past
    // this point the child is asked to stop and then waited for, so it does not remain as a
    // zombie, and its folder goes only afterwards.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // A copy would signal and wait for the same child a second time.
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool present() const { return fs::exists(binary_); }
  // Says only that the fork worked. The server may not be listening yet, so tests poll Answers
  // before they go on.
  bool started() const { return pid_ > 0 && port_ > 0; }
  const fs::path& binary() const { return binary_; }
  int port() const { return port_; }
  // Opens a new connection each time and gives false for no answer as well as for another status,
  // which suits polling.
  bool Answers(int status = 200) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(1);
    client.set_read_timeout(5);
    const auto res = client.Get("/dravel.json");
    return res && res->status == status;
  }
  // The most memory it has held, in kB.
  long PeakKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // A line such as "VmHWM:    9216 kB" gives 9216: the number is read after the six characters
      // of the name, leading blanks are skipped and reading stops before the unit. If there is no
      // such line the result is -1.
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1L;
  }

 private:
  contenttest::TempFolder folder_;
  fs::path binary_;
  int port_ = -1;
  pid_t pid_ = -1;
};

TEST(ContentServerBinaryTest, HugeRequestBodiesCostTheServerNoMemory) {
  ServerProcess server;
  if (!server.present()) GTEST_SKIP() << "no tovo-content-server beside the tests: " << server.binary();
  ASSERT_TRUE(server.started());
  const int port = server.port();
  EXPECT_TRUE(contenttest::WaitUntil([&] { return server.Answers(); }, std::chrono::seconds(20)));
  // The peak never goes down, so whatever is added by the end is what the bodies cost.
  const long before = server.PeakKb();

  constexpr int64_t kBody = 400'000'000;
  std::vector<std::thread> senders;
  std::atomic<int> refused{0};
  for (const char* method : {"GET", "GET", "HEAD", "POST"}) {
    // The method is captured by value, because the loop variable changes while the threads run.
    senders.emplace_back([&, method] {
      RawConnection connection(port);
      if (!connection.connected()) return;
      connection.Send(std::string(method) + " /dravel.json HTTP/1.1\r\nContent-Length: " + std::to_string(kBody) +
                      "\r\n\r\n");
      const std::string chunk(1 << 20, 'x');
      // Goes on until the whole body is sent or the server closes the connection, whichever comes
      // first.
      for (int64_t sent = 0; sent < kBody && connection.Send(chunk); sent += static_cast<int64_t>(chunk.size())) {
      }
      const auto lines = StatusLines(connection.ReadToEnd());
      // The body's size gives 413 and the method of the POST gives 405; either refusal counts, but
      // only as the single answer.
      if (lines == std::vector<std::string>{"HTTP/1.1 413"} || lines == std::vector<std::string>{"HTTP/1.1 405"}) {
        ++refused;
      }
    });
  }
  for (auto& sender : senders) sender.join();
  const long after = server.PeakKb();
  EXPECT_TRUE(server.Answers()) << "the server still answers";

  EXPECT_EQ(refused.load(), 4);
  // PeakKb gives -1 when it cannot read the value, and the comparisons below would then mean
  // nothing.
  ASSERT_GT(before, 0);
  // The attack this guards against took the server from 9 MB to almost 2 GB.
  EXPECT_LT(after, 50 * 1024) << "peak resident " << after << " kB (before the bodies: " << before << " kB)";
  // Four bodies of 400 MB are announced, 1.6 GB in all, so even a small part of them kept in
  // memory would go over these 8 MB.
  EXPECT_LT(after - before, 8 * 1024) << "peak resident " << after << " kB (before the bodies: " << before << " kB)";
}

TEST(ContentServerBinaryTest, WithFewFileHandlesItTurnsTheSurplusAwayAndRecovers) {
  // 48 files leave room for 8 connections; idle ones are let go after a few seconds.
  ServerProcess server(48);
  if (!server.present()) GTEST_SKIP() << "no tovo-content-server beside the tests: " << server.binary();
  ASSERT_TRUE(server.started());
  EXPECT_TRUE(contenttest::WaitUntil([&] { return server.Answers(); }, std::chrono::seconds(20)));

  std::vector<std::unique_ptr<RawConnection>> idle;
  // Far more connections than there is room for, and none of them sends anything, so they hold
  // their places until the server ends them.
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  EXPECT_TRUE(contenttest::WaitUntil([&] { return server.Answers(503); }, std::chrono::seconds(5)))
      << "a connection past the limit is told the server is busy";
  // The test still holds all its connections here, so room can only come from the server letting
  // them go.
  EXPECT_TRUE(contenttest::WaitUntil([&] { return server.Answers(); }, std::chrono::seconds(15)))
      << "once the idle connections are let go the server answers again";
}

}  // namespace
