/*
 * Launches the game binary as a child process, watches or ends it, and parses what it printed.
 * Start forks with the output file on descriptors 1 and 2; Running, Kill and Wait then share pid_
 * and status_, where a positive pid_ means a child not yet reaped. ReadAll and RunLines work on
 * the finished output, so callers normally Wait first.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace hardening {

namespace fs = std::filesystem;

fs::path GameProcess::Binary() {
  // An override naming a missing path gives an empty result, with no fallback to the build folder;
  // an empty variable counts as unset.
  if (const char* env = std::getenv("TOVO_BINARY"); env && *env) return fs::exists(env) ? fs::path(env) : fs::path();
  std::error_code ec;
  // build/<dir>/tests/test_hardening -> build/<dir>/tovo
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path game = self.parent_path().parent_path() / "tovo";
  return fs::exists(game, ec) ? game : fs::path();
}

GameProcess::~GameProcess() {
  if (pid_ > 0) Kill();
}

bool GameProcess::Start(const std::vector<std::string>& args, const fs::path& outputFile, int asUser) {
  const fs::path binary = Binary();
  if (binary.empty()) return false;
  std::vector<std::string> argv{binary.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // These pointers aim into argv's strings, so argv must not change before execve.
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const std::string out = outputFile.string();

  // The environment is made here: between fork and exec nothing may allocate.
  std::vector<std::string> env;
  const char* const kOwn[] = {"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "SDL_FRAMEBUFFER_ACCELERATION=", "ASAN_OPTIONS="};
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    // The '=' is part of the match: "SDL_VIDEODRIVER=x11" is dropped, a longer name with the same
    // beginning stays.
    for (const char* own : kOwn) replaced |= std::strncmp(*e, own, std::strlen(own)) == 0;
    if (!replaced) env.emplace_back(*e);
  }
  env.emplace_back("SDL_VIDEODRIVER=" + videoDriver);
  env.emplace_back("SDL_AUDIODRIVER=dummy");
  env.emplace_back("SDL_FRAMEBUFFER_ACCELERATION=0");
  // A killed child must not be reported as a leaking one.
  env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> rawEnv;
  for (auto& e : env) rawEnv.push_back(e.data());
  rawEnv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    // Groups go first, since after setuid the process may no longer change them. The output file
    // is already open by now, under the caller's own rights.
    if (asUser >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(asUser)) != 0 ||
                        setuid(static_cast<uid_t>(asUser)) != 0)) {
      // Start has already returned true in the parent, so this failure, like 127 for a failed
      // execve, shows up as Wait's exit code.
      _exit(126);
    }
    execve(raw[0], raw.data(), rawEnv.data());
    _exit(127);
  }
  return true;
}

bool GameProcess::Running() {
  if (pid_ <= 0) return false;
  const pid_t r = waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) {
    // Once reaped, the pid may be reused by the system; clearing it keeps Signal and Kill off a
    // stranger.
    pid_ = -1;
    return false;
  }
  return true;
}

void GameProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  pid_ = -1;
}

void GameProcess::Signal(int number) {
  if (pid_ > 0) kill(pid_, number);
}

int GameProcess::Wait(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end) {
      Kill();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::map<std::string, std::string>> RunLines(const std::string& output) {
  std::vector<std::map<std::string, std::string>> runs;
  std::istringstream lines(output);
  std::string line;
  static const std::regex field("([a-z_]+)=(\\S+)");
  while (std::getline(lines, line)) {
    if (line.rfind("run: ", 0) != 0) continue;
    auto& fields = runs.emplace_back();
    for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
      // A name repeated on one line keeps its last value: "a=1 b=2 a=3" gives a=3, b=2.
      fields[(*it)[1]] = (*it)[2];
    }
  }
  return runs;
}

}  // namespace hardening
