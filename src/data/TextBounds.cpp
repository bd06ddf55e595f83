/*
 * Shortens UTF-8 text by stepping over whole characters until the next would pass a limit.
 */
#include "data/TextBounds.h"

namespace tovo {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool TextBounds::Cut(std::string& text, size_t maxChars, size_t maxBytes) {
  // Characters never outnumber bytes, so a byte size within both limits needs no scan.
  if (text.size() <= maxChars && text.size() <= maxBytes) return false;
  const size_t n = text.size();
  size_t chars = 0;
  size_t end = 0;  // the end of the last whole character kept
  while (end < n) {
    size_t next = end + 1;
    while (next < n && IsContinuation(text[next])) ++next;
    // With maxBytes 4, characters of 2 and 3 bytes keep only the first.
    if (chars == maxChars || next > maxBytes) break;
    ++chars;
    end = next;
  }
  if (end == n) return false;
  text.resize(end);
  return true;
}

}  // namespace tovo
