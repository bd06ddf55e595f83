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

// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0 when the bytes
// there are not one: cut, overlong, a surrogate or past U+10FFFF.
size_t Utf8SequenceAt(std::string_view text, size_t at);

// The value of one hexadecimal digit, or -1.
int HexDigitValue(char c);

}  // namespace tovo
