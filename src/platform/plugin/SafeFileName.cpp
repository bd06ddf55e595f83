/*
 * Turns an arbitrary name into one fit for a file. Make decodes the raw bytes one code point at a
 * time with Next, drops invisible characters, replaces unsuitable ones with '_' and writes the
 * rest back as UTF-8 with Append. It then splits off the extension, trims and shortens the stem,
 * and fills in defaults for empty parts. WithNumber works on such a finished name to make a
 * numbered variant.
 */
#include "platform/plugin/SafeFileName.h"

#include <cstdint>

namespace engine {
namespace {

// Decodes one code point; a byte that does not start a valid sequence counts alone.
char32_t Next(std::string_view s, size_t& i) {
  // C3 A9 decodes to (0x03 << 6) | 0x29 = 0xE9, an e with an acute accent; a lone E9 ends up as
  // the same character through the Latin-1 fallback.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0, min = 0;
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  if (len && i + len <= s.size()) {
    bool ok = true;
    for (int k = 1; k < len && ok; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // `min` refuses overlong forms: C0 AF would decode to 0x2F, a '/', but that is below 0x80.
    // Surrogates and values past 0x10FFFF have no valid UTF-8 form either.
    if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      i += len;
      return cp;
    }
  }
  ++i;
  // Names written by older systems are most often Latin-1; its 0x80-0x9F are controls.
  return b0 >= 0xA0 ? char32_t(b0) : char32_t('_');
}

void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Zero-width characters, direction marks, line separators and the soft hyphen. Make removes them
// without a '_', as they would make names differ in ways a reader cannot see.
bool IsInvisibleFormat(char32_t cp) {
  return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF || cp == 0x00AD;
}

bool NeedsReplacing(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return true;
  switch (cp) {
    // Separators, and what other systems' file names cannot hold.
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

// One to eight ASCII letters or digits, so the end of "Mr. Smith" is no extension: the space rules
// it out.
bool IsShortExtension(std::string_view ext) {
  if (ext.empty() || ext.size() > 8) return false;
  for (char c : ext) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s, std::string_view chars) {
  size_t b = s.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(chars);
  return s.substr(b, e - b + 1);
}

// Cuts at a code point boundary of valid UTF-8.
std::string_view CutBytes(std::string_view s, size_t max) {
  if (s.size() <= max) return s;
  // Steps back over continuation bytes: cutting 61 C3 A9 at 2 would split the last character, so
  // `end` moves to 1 and only 61 stays.
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace

std::string SafeFileName::Make(std::string_view raw, std::string_view fallbackExtension) {
  std::string clean;
  clean.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    char32_t cp = Next(raw, i);
    if (IsInvisibleFormat(cp)) continue;
    Append(clean, NeedsReplacing(cp) ? char32_t('_') : cp);
  }
  // The views below point into `clean`, so it must not change from here on.
  std::string_view name = Trim(clean, " ");
  std::string_view stem = name, ext;
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos && IsShortExtension(name.substr(dot + 1))) {
    stem = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  // The fallback has to pass the same test; otherwise "audio" is used, so the result has an
  // extension either way.
  if (ext.empty()) ext = IsShortExtension(fallbackExtension) ? fallbackExtension : std::string_view("audio");
  // Leading dots would hide the file (and "." and ".." name folders).
  stem = Trim(stem, " ");
  while (!stem.empty() && stem.front() == '.') stem.remove_prefix(1);
  // Trimmed again after the cut, which may have left a space at the end.
  stem = Trim(CutBytes(Trim(stem, " "), kMaxStemBytes), " ");
  // Reached by names such as ".mp3", which becomes "song.mp3".
  if (stem.empty()) stem = "song";

  std::string result(stem);
  result += '.';
  result += ext;
  return result;
}

// The number goes before the last dot: "a.b.mp3" with 2 gives "a.b_2.mp3", and a name without a
// dot gets it at the end.
std::string SafeFileName::WithNumber(const std::string& safeName, int number) {
  size_t dot = safeName.rfind('.');
  std::string stem = dot == std::string::npos ? safeName : safeName.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : safeName.substr(dot);
  return stem + "_" + std::to_string(number) + ext;
}

}  // namespace engine
