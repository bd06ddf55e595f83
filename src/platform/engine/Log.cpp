/*
 * Sends each log line to up to three places: stderr, an optional file and an optional sink. Write
 * does all the output, and one mutex guards the shared LogState, so lines from several threads
 * don't mix. Rotate works on files on disk alone and takes no lock.
 */
#include "platform/engine/Log.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <mutex>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool echo = true;
  Log::Sink sink;
  size_t limit = 0;
  size_t written = 0;
};

// Built on first use, so static initialisers elsewhere can already log.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Log::Write(std::string_view line) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file && (s.limit == 0 || s.written < s.limit)) {
    std::fwrite(line.data(), 1, line.size(), s.file);
    std::fputc('\n', s.file);
    s.written += line.size() + 1;
    // The line that crosses the limit is written whole: with limit 100 and 95 written, a
    // 10-character line makes 106. The notice follows once, as later lines fail the check above.
    if (s.limit != 0 && s.written >= s.limit) {
      static constexpr char kFull[] = "log: this launch has written all the log file may hold; the rest goes to stderr only\n";
      std::fwrite(kFull, 1, sizeof(kFull) - 1, s.file);
    }
    std::fflush(s.file);
  }
  // The sink runs with the mutex held, so it must not log itself.
  if (s.sink) s.sink(line);
}

void Log::Error(std::string_view line) { Write(line); }

bool Log::OpenFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = std::fopen(path.c_str(), "a");
  s.written = 0;
  return s.file != nullptr;
}

void Log::Rotate(const std::string& path, int keep) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (keep < 1 || !fs::exists(path, ec)) return;
  const auto numbered = [&path](int n) { return path + "." + std::to_string(n); };
  fs::remove(numbered(keep), ec);
  // Runs from old to new so no file is overwritten: with keep 3, .3 goes, .2 becomes .3, then .1
  // becomes .2.
  for (int n = keep - 1; n >= 1; --n) {
    if (fs::exists(numbered(n), ec)) fs::rename(numbered(n), numbered(n + 1), ec);
  }
  fs::rename(path, numbered(1), ec);
}

void Log::SetFileLimit(size_t bytes) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.limit = bytes;
}

void Log::CloseFile() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

void Log::SetEcho(bool toStderr) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = toStderr;
}

void Log::SetSink(Sink sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

}  // namespace engine
