#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// How a child process ended.
struct ProcessResult {
  bool started = false;
  bool signalled = false;
  int exitCode = -1;
  std::string output;  // its standard output, up to the limit asked for
  std::string error;   // why it could not be started
};

// Runs one program with exactly the given argument vector: no shell ever sees it, so
// nothing in an argument (a file name, a title) can change what runs. argv[0] is looked
// up in PATH when it has no '/'. Standard input is /dev/null and standard error is
// discarded. Blocks until the program ends; meant for a background thread.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ProcessResult Run(const std::vector<std::string>& argv, size_t maxOutput = 64 * 1024);
  // The same, with standard input read from `inputFile` (/dev/null when empty) and
  // standard output discarded: for programs that leave a helper of theirs running in
  // the background (clipboard owners), whose open output would keep Run waiting.
  ProcessResult RunQuiet(const std::vector<std::string>& argv, const std::string& inputFile);
  // Any thread: ends the program Run is waiting for, and refuses to start any later one.
  void Terminate();

  // The full path of `name` in PATH, or empty.
  static std::string FindInPath(const std::string& name);

 private:
  ProcessResult Start(const std::vector<std::string>& argv, size_t maxOutput, const std::string* inputFile);
  std::mutex mutex_;
  pid_t pid_ = 0;  // set while the child exists and is not reaped
  bool terminated_ = false;
};

}  // namespace engine
