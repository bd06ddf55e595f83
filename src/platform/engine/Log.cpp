/*
 * Writes log lines to stderr, an optional file and an optional sink, with one mutex guarding the
 * state they share. Both Write overloads split an overlong line into a head and a tail note and
 * hand them to WriteParts, which does the output. A file opened by OpenFile takes lines until the
 * byte limit, then one notice, and rests until the next OpenFile.
 */
#include "platform/engine/Log.h"

#include <algorithm>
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
  bool full = false;
};

// Built on first use, so a line logged from another static's constructor finds it ready.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

namespace {

constexpr std::string_view kFull =
    "log: this launch has written all the log file may hold; the rest goes to stderr only\n";

// Where a line longer than the limit is cut: at most kMaxLineBytes, never inside a
// UTF-8 sequence.
size_t CutAt(std::string_view line) {
  // The line must be longer than kMaxLineBytes, since the byte at that index is read. A three-byte
  // character starting at 4095 has a continuation byte at 4096, so the cut moves back to 4095.
  size_t at = Log::kMaxLineBytes;
  while (at > 0 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
  return at;
}

std::string Tail(std::string_view line, size_t kept) {
  return fmt::format("\u2026({} bytes more)", line.size() - kept);
}

void Put(std::FILE* to, std::string_view head, std::string_view tail) {
  std::fwrite(head.data(), 1, head.size(), to);
  if (!tail.empty()) std::fwrite(tail.data(), 1, tail.size(), to);
  std::fputc('\n', to);
}

}  // namespace

std::string Log::Shortened(std::string_view line) {
  if (line.size() <= kMaxLineBytes) return std::string(line);
  const size_t kept = CutAt(line);
  return std::string(line.substr(0, kept)) + Tail(line, kept);
}

void Log::Write(std::string_view line) {
  std::string_view head = line;
  std::string tail;
  if (line.size() > kMaxLineBytes) {
    head = line.substr(0, CutAt(line));
    tail = Tail(line, head.size());
  }
  WriteParts(line, head, tail);
}

void Log::Write(std::string_view label, std::string_view value) {
  const size_t size = label.size() + value.size();
  std::string line(label);
  if (size <= kMaxLineBytes) {
    line += value;
    Write(line);
    return;
  }
  // Only what is kept is put together, a byte past the limit so the cut can see it.
  line.append(value.substr(0, kMaxLineBytes + 1 - std::min(label.size(), kMaxLineBytes + 1)));
  // A 10-byte label has taken 4087 bytes of the value, 4097 in all, just enough for CutAt. The
  // tail counts from `size`, as `line` no longer holds the whole value.
  const size_t kept = CutAt(line);
  line.resize(kept);
  WriteParts(line, line, fmt::format("\u2026({} bytes more)", size - kept));
}

void Log::WriteParts(std::string_view line, std::string_view head, const std::string& tail) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.echo) Put(stderr, head, tail);
  // The extra byte is the newline Put adds.
  const size_t bytes = head.size() + tail.size() + 1;
  if (s.file && !s.full) {
    // The notice that the file is full always has room left for it, so the file never
    // holds a byte more than the limit.
    if (s.limit == 0 || s.written + bytes + kFull.size() <= s.limit) {
      Put(s.file, head, tail);
      s.written += bytes;
    } else {
      // Left out when even the notice does not fit, as with a limit smaller than it.
      if (s.written + kFull.size() <= s.limit) std::fwrite(kFull.data(), 1, kFull.size(), s.file);
      s.full = true;
    }
    std::fflush(s.file);
  }
  // The sink runs with the mutex held, so it must not log.
  if (s.sink) {
    if (tail.empty()) {
      s.sink(line);
    } else {
      std::string cut(head);
      cut += tail;
      s.sink(cut);
    }
  }
}

void Log::Error(std::string_view line) { Write(line); }

bool Log::OpenFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = std::fopen(path.c_str(), "a");
  // Bytes already in the appended file are not counted.
  s.written = 0;
  s.full = false;
  return s.file != nullptr;
}

void Log::Rotate(const std::string& path, int keep) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (keep < 1 || !fs::exists(path, ec)) return;
  const auto numbered = [&path](int n) { return path + "." + std::to_string(n); };
  fs::remove(numbered(keep), ec);
  // Highest number first, so no rename lands on a file still to be moved: with keep 3, .2 becomes
  // .3, then .1 becomes .2.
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
