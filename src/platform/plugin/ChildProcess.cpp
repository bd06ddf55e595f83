/*
 * Starts a program with posix_spawnp, reads its output from a pipe until end of file, then waits
 * for it to exit. Run and RunQuiet both go through Start and differ in where the child's standard
 * input and output point. The mutex guards the process id and the terminated flag, the state that
 * Terminate shares with a Start blocked on another thread.
 */
#include "platform/plugin/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace engine {

ProcessResult ChildProcess::Run(const std::vector<std::string>& argv, size_t maxOutput) {
  return Start(argv, maxOutput, nullptr);
}

ProcessResult ChildProcess::RunQuiet(const std::vector<std::string>& argv, const std::string& inputFile) {
  return Start(argv, 0, &inputFile);
}

ProcessResult ChildProcess::Start(const std::vector<std::string>& argv, size_t maxOutput,
                                  const std::string* inputFile) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program given";
    return result;
  }
  int pipeFds[2];
  // Close-on-exec keeps the pipe out of the child except for the copy dup2 makes as its standard
  // output. A write end leaked into some other child would hold back the end of file awaited
  // below.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const bool quiet = inputFile != nullptr;
  posix_spawn_file_actions_addopen(&actions, 0, quiet && !inputFile->empty() ? inputFile->c_str() : "/dev/null",
                                   O_RDONLY, 0);
  // In quiet mode no child holds the pipe, so the read loop ends at once even if a background
  // helper lives on.
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling, whatever the game installed.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  int rc;
  {
    std::lock_guard lock(mutex_);
    // Checking the flag and starting under one lock leaves no gap: Terminate comes either before,
    // and the start is refused, or after, and finds the process id.
    rc = terminated_ ? ECANCELED : posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    if (rc == 0) pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent has to drop its own write end, or read would never report end of file.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    result.error = std::strerror(rc);
    return result;
  }
  result.started = true;

  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output past the limit is still read but thrown away, since a full pipe would block the
    // child. With a limit of 4096 and 4000 bytes kept, a read of 200 adds 96 and later ones add
    // nothing.
    size_t room = maxOutput > result.output.size() ? maxOutput - result.output.size() : 0;
    result.output.append(buffer, std::min(room, static_cast<size_t>(n)));
  }
  close(pipeFds[0]);

  // Wait without reaping first, so Terminate never signals a recycled process id.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex_);
    pid_ = 0;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code, so exitCode keeps its -1.
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signalled = true;
  }
  return result;
}

void ChildProcess::Terminate() {
  std::lock_guard lock(mutex_);
  terminated_ = true;
  if (pid_ > 0) kill(pid_, SIGTERM);
}

std::string ChildProcess::FindInPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // Empty entries in the list are skipped. For "/a:/b" the pieces start at 0 and 3; the next
  // start, 6, is past the size of 5 and ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return {};
}

}  // namespace engine
