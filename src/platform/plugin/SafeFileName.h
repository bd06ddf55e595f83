#pragma once

#include <string>
#include <string_view>

namespace engine {

// Turns a file name from outside (a picked file's own name, which on Linux is any bytes)
// into one that is safe to create in the game's folders and to show as a song title:
// valid UTF-8 (stray bytes read as Latin-1), no separators, control or invisible
// formatting characters, not hidden, never "." or "..", of bounded length, and always
// with a short extension (the fallback when it has none).
class SafeFileName {
 public:
  static std::string Make(std::string_view raw, std::string_view fallbackExtension);
  // "name.ext" with a counter before the extension: "name_2.ext".
  static std::string WithNumber(const std::string& safeName, int number);

  static constexpr size_t kMaxStemBytes = 120;
};

}  // namespace engine
