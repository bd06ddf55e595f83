// The content folder served by Debian's nginx through scripts/serve-nginx, fetched the way
// the game fetches it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/tovo-songgen/ContentWriter.h"
#include "content/ContentTestSupport.h"
#include "data/DemoSongs.h"
#include "data/GameData.h"
#include "platform/audio/AudioDecoder.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so the script inherits
// the test's environment, PATH included.
extern char** environ;

namespace {

using tovo::DemoSongs;

// Returns the first executable nginx on the PATH, then tries the fixed sbin path. An empty result
// means not found, which the test turns into a skip.
std::filesystem::path FindNginx() {
  const char* path = std::getenv("PATH");
  // getenv returns null when PATH is unset, and building a stream from null is undefined, so an
  // empty string stands in.
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry would otherwise join to a plain "nginx" and be looked up in the current
    // folder.
    if (!dir.empty() && access((std::filesystem::path(dir) / "nginx").c_str(), X_OK) == 0) {
      return std::filesystem::path(dir) / "nginx";
    }
  }
  // Debian keeps it in sbin, which a normal user's PATH may leave out; the script looks there too.
  if (access("/usr/sbin/nginx", X_OK) == 0) return "/usr/sbin/nginx";
  return {};
}

// A file that does not exist yet gives an empty string, so callers can poll a log before it is
// written.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the script in a process group of its own and always stops it again.
class ServedFolder {
 public:
  ServedFolder(const std::filesystem::path& script, const std::filesystem::path& site, int port,
               const std::filesystem::path& log) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so the log is already open as stdout when
    // stderr is made a copy of it. Sharing one descriptor also shares the write position, so the
    // two streams do not overwrite each other.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid. The destructor relies on this to
    // reach the script's children through the negated pid.
    posix_spawnattr_setpgroup(&attr, 0);
    // argv needs writable char pointers, so these strings must stay alive and unchanged until
    // posix_spawn returns.
    std::string scriptText = script.string(), siteText = site.string(), portText = std::to_string(port);
    std::vector<char*> argv = {scriptText.data(), siteText.data(), portText.data(), nullptr};
    // posix_spawn returns an error number instead of setting errno, and the pid is not reliable
    // after a failure, so it is reset to the value that means not started.
    if (posix_spawn(&pid_, scriptText.c_str(), &files, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
  }

  ~ServedFolder() {
    // Without this check a pid of -1 would reach kill, where it means every process the user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // SIGTERM goes to the script alone, giving it ten seconds to shut down its own children. The
    // poll that returns the pid also reaps the child, so the pid must not be signalled or waited
    // for after that.
    const bool ended = contenttest::WaitUntil(
        [&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(10));
    if (!ended) {
      // The negated pid kills the whole group, including any server process the script left
      // running; the wait then reaps the script.
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }

  // True once the process was spawned, which does not mean the server is listening yet; the test
  // polls for that.
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

std::filesystem::path Script() {
  auto script = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "scripts" /
                "serve-nginx";
  // A relative source path is relative to the build folder, and tests run in a folder below it.
  for (auto dir = std::filesystem::current_path(); script.is_relative(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / script)) script = dir / script;
    if (dir == dir.parent_path()) break;
  }
  return script;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(NginxContentTest, ServesAGeneratedFolderToTheGame) {
  if (FindNginx().empty()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps)";
  const auto script = Script();
  ASSERT_TRUE(std::filesystem::exists(script)) << script;

  contenttest::TempFolder folder("tovo-nginx-test");
  const auto site = folder.path() / "site";
  const int port = contenttest::FreePort();
  ASSERT_GT(port, 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  songgen::ContentOptions options;
  options.outDir = site;
  options.secondsScale = contenttest::kShortScale;
  options.only = "pixel-quest";
  options.baseUrl = base;
  std::vector<songgen::SongReport> reports;
  std::string error;
  ASSERT_TRUE(songgen::ContentWriter::Write(options, reports, error)) << error;

  const auto log = folder.path() / "serve-nginx.log";
  ServedFolder served(script, site, port, log);
  ASSERT_TRUE(served.started());
  std::shared_ptr<engine::HttpRequest> catalogRequest;
  const bool up = contenttest::WaitUntil([&] {
    catalogRequest = contenttest::Fetch(base + "/dravel.json");
    return catalogRequest->error().empty();
  }, std::chrono::seconds(15));
  ASSERT_TRUE(up) << "nginx did not answer: " << catalogRequest->error() << "\n" << ReadText(log);

  const auto catalog = tovo::GameData::FromJson(catalogRequest->text(), error);
  ASSERT_TRUE(catalog.has_value()) << error;
  ASSERT_EQ(catalog->tracks.size(), 1u);
  const auto audio = contenttest::Fetch(catalog->tracks.front()->urlAudio);
  ASSERT_EQ(audio->error(), "") << ReadText(log);
  const auto clip =
      engine::AudioDecoder::Decode(audio->bytes().data(), audio->bytes().size(), "pixel-quest");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frames(),
            DemoSongs::TotalFrames(*DemoSongs::Find("pixel-quest"), contenttest::kShortScale));
  EXPECT_TRUE(contenttest::WaitUntil([&] {
    return ReadText(log).find("GET /audio/pixel-quest.ogg") != std::string::npos;
  }, std::chrono::seconds(5))) << "nginx should log each request:\n" << ReadText(log);
}


TEST(NginxContentTest, RefusesLinksDotFilesBodiesAndSlowClients) {
  if (FindNginx().empty()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps)";
  const auto script = Script();
  ASSERT_TRUE(std::filesystem::exists(script)) << script;
  namespace fs = std::filesystem;
  constexpr const char* kSecret = "not for the game";
  contenttest::TempFolder folder("tovo-nginx-refuse");
  const fs::path site = folder.path() / "site";
  fs::create_directories(site / "audio");
  fs::create_directories(site / ".git");
  fs::create_directories(folder.path() / "outdir");
  WriteText(site / "dravel.json", R"({"tracks":[]})");
  WriteText(site / "audio" / "real.ogg", "a song");
  WriteText(folder.path() / "outside.txt", kSecret);
  WriteText(folder.path() / "outdir" / "passwd", kSecret);
  WriteText(site / ".env", kSecret);
  WriteText(site / ".git" / "config", kSecret);
  WriteText(site / "audio" / ".hidden.ogg", kSecret);
  fs::create_symlink(folder.path() / "outside.txt", site / "audio" / "shadow.ogg");
  fs::create_directory_symlink(folder.path() / "outdir", site / "etcdir");
  fs::create_symlink("../outside.txt", site / "relative.txt");
  fs::create_symlink(site / "audio" / "real.ogg", site / "audio" / "inside.ogg");

  const int port = contenttest::FreePort();
  ASSERT_GT(port, 0);
  const auto log = folder.path() / "serve-nginx.log";
  ServedFolder served(script, site, port, log);
  ASSERT_TRUE(served.started());
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1);
  client.set_read_timeout(5);
  ASSERT_TRUE(contenttest::WaitUntil([&] { return static_cast<bool>(client.Get("/dravel.json")); },
                                     std::chrono::seconds(15)))
      << ReadText(log);

  for (const char* path : {"/audio/shadow.ogg", "/etcdir/passwd", "/relative.txt", "/audio/inside.ogg", "/.env",
                           "/.git/config", "/audio/.hidden.ogg", "/%2egit/config", "/../outside.txt"}) {
    SCOPED_TRACE(path);
    const auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->status == 400 || res->status == 403 || res->status == 404) << res->status;
    EXPECT_EQ(res->body.find(kSecret), std::string::npos);
  }
  const auto real = client.Get("/audio/real.ogg");
  ASSERT_TRUE(real);
  EXPECT_EQ(real->status, 200);
  EXPECT_EQ(real->body, "a song");

  {
    contenttest::RawConnection body(port);
    ASSERT_TRUE(body.connected());
    body.Send("GET /dravel.json HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n" +
              std::string(65536, 'x'));
    EXPECT_EQ(contenttest::StatusLines(body.ReadToEnd()), std::vector<std::string>{"HTTP/1.1 413"});
  }

  // Clients trickling their heads a byte at a time hold a connection each, no more: the
  // server answers others meanwhile and lets them go once their head is late.
  constexpr int kSlow = 300;
  std::vector<std::unique_ptr<contenttest::RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<contenttest::RawConnection>(port, 20));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->Send("GET /dravel.json HTTP/1.1\r\nX-Slow: "));
  }
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    while (dripping) {
      for (auto& connection : slow) connection->Send("a");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  client.set_read_timeout(1);
  for (int i = 0; i < 5; ++i) {
    const auto res = client.Get("/dravel.json");
    ASSERT_TRUE(res) << "no answer within a second while " << kSlow << " clients trickle\n" << ReadText(log);
    EXPECT_EQ(res->status, 200);
  }
  int letGo = 0;
  for (auto& connection : slow) {
    connection->ReadToEnd();
    letGo += connection->closedByServer();
  }
  dripping = false;
  drip.join();
  EXPECT_EQ(letGo, kSlow);
}

}  // namespace
