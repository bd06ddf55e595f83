#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace engine {

// The game's log: plain lines, no levels. Lines go to stderr and, once a file is
// opened, to the log file in the data folder. Tests install a sink to capture them.
class Log {
 public:
  using Sink = std::function<void(std::string_view)>;
  // A longer line is cut there (on a character's boundary) and ends "…(N bytes more)",
  // wherever it goes: one huge value logged whole would fill the file on its own.
  static constexpr size_t kMaxLineBytes = 4096;

  static void Write(std::string_view line);
  // `label` followed by `value` as one line, written as Write() would write the two
  // joined, without joining a value of many megabytes first.
  static void Write(std::string_view label, std::string_view value);
  // The line as the log writes it: cut at kMaxLineBytes with "…(N bytes more)" after.
  // For lines the game prints elsewhere (its standard output).
  static std::string Shortened(std::string_view line);
  static void Error(std::string_view line);  // same stream; kept apart so callers read clearly

  template <typename... Args>
  static void Format(fmt::format_string<Args...> f, Args&&... args) {
    Write(fmt::format(f, std::forward<Args>(args)...));
  }

  static bool OpenFile(const std::string& path);
  // Keeps the files of the last launches: `path` moves to `path`.1, that one to .2, and
  // so on, the oldest beyond `keep` removed. Call before OpenFile.
  static void Rotate(const std::string& path, int keep);
  // At most this many bytes go to the file in one launch (0: no limit), to the byte; the
  // line that would pass it is replaced by one saying so and the file rests, the lines
  // still reaching stderr and the sink.
  static void SetFileLimit(size_t bytes);
  static void CloseFile();
  static void SetEcho(bool toStderr);
  // Replaces the capture sink (one at a time); an empty sink removes it.
  static void SetSink(Sink sink);
 private:
  // `head` and `tail` make the line as written; `line` is what a sink hears when there
  // is no tail.
  static void WriteParts(std::string_view line, std::string_view head, const std::string& tail);
};

}  // namespace engine
