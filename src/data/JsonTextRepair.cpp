#include "data/JsonTextRepair.h"

#include <cstdint>
#include <cstring>

namespace tovo {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\ufffd";

// The code unit of the \uXXXX escape at `at` (which points at the backslash), or -1.
int32_t EscapeAt(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int32_t value = 0;
  for (size_t k = 2; k < 6; ++k) {
    const int digit = HexDigitValue(text[at + k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Eight bytes at once: none beyond ASCII, none a quote or a backslash.
bool PlainWord(const char* at) {
  uint64_t word = 0;
  std::memcpy(&word, at, 8);
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const auto hasByte = [&](unsigned char c) {
    const uint64_t x = word ^ (kOnes * c);
    return ((x - kOnes) & ~x & kHigh) != 0;
  };
  return (word & kHigh) == 0 && !hasByte('"') && !hasByte('\\');
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t Utf8SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[at + k]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}


size_t JsonTextRepair::Repair(std::string_view text, std::string& out) {
  size_t repairs = 0;
  size_t copiedTo = 0;  // text before this is in `out` once the first repair is made
  std::string mended;
  const auto replace = [&](size_t at, size_t length, std::string_view with) {
    if (repairs == 0) mended.reserve(text.size() + 16);
    mended.append(text.substr(copiedTo, at - copiedTo));
    mended.append(with);
    copiedTo = at + length;
    ++repairs;
  };
  bool inString = false;
  size_t i = 0;
  const size_t size = text.size();
  while (i < size) {
    // Plain ASCII other than quotes and backslashes is always sound: passed over in a
    // tight loop, which is nearly all of a catalog.
    while (i + 8 <= size && PlainWord(text.data() + i)) i += 8;
    while (i < size && static_cast<unsigned char>(text[i]) < 0x80 && text[i] != '"' && text[i] != '\\') ++i;
    if (i == size) break;
    const char c = text[i];
    if (inString && c == '\\') {
      const int32_t unit = EscapeAt(text, i);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const int32_t next = EscapeAt(text, i + 6);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          i += 12;
        } else {
          replace(i, 6, kReplacementEscape);
          i += 6;
        }
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        replace(i, 6, kReplacementEscape);
        i += 6;
      } else {
        // Any other escape: the backslash and the character it escapes.
        i += i + 1 < text.size() ? 2 : 1;
      }
      continue;
    }
    if (c == '"') inString = !inString;
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0) {
      replace(i, 1, kReplacementUtf8);
      i += 1;
    } else {
      i += length;
    }
  }
  if (repairs > 0) {
    mended.append(text.substr(copiedTo));
    out = std::move(mended);
  }
  return repairs;
}

}  // namespace tovo
