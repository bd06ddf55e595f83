#pragma once

#include <string>
#include <string_view>

namespace tovo {

// Mends the text of a JSON document so that one bad character costs only itself: a byte
// that is not UTF-8 (cut, overlong or surrogate sequences, stray continuation bytes)
// and a \u escape of a lone surrogate become U+FFFD. Everything else is left exactly as
// it was, escaped backslashes included.
class JsonTextRepair {
 public:
  // How many characters were replaced; `out` holds the mended text only when that is
  // above 0 (it is left untouched otherwise, so a sound document is never copied).
  static size_t Repair(std::string_view text, std::string& out);
};

}  // namespace tovo
