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

  static void Write(std::string_view line);
  static void Error(std::string_view line);  // same stream; kept apart so callers read clearly

  template <typename... Args>
  static void Format(fmt::format_string<Args...> f, Args&&... args) {
    Write(fmt::format(f, std::forward<Args>(args)...));
  }

  static bool OpenFile(const std::string& path);
  static void CloseFile();
  static void SetEcho(bool toStderr);
  // Replaces the capture sink (one at a time); an empty sink removes it.
  static void SetSink(Sink sink);
};

}  // namespace engine
