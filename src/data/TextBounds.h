#pragma once

#include <cstddef>
#include <string>

namespace tovo {

// The longest texts a song record keeps. Whatever a catalog or a stored profile holds,
// names, details and codes are cut to these when read, before anything lays them out,
// draws them or names a file after them.
struct TextBounds {
  static constexpr size_t kNameChars = 120;
  static constexpr size_t kNameBytes = 480;
  static constexpr size_t kDetailChars = 200;
  static constexpr size_t kDetailBytes = 800;
  static constexpr size_t kCodeChars = 255;
  static constexpr size_t kCodeBytes = 255;

  // Cuts `text` to at most `maxChars` characters and `maxBytes` bytes, never inside a
  // UTF-8 sequence. True when something was cut.
  static bool Cut(std::string& text, size_t maxChars, size_t maxBytes);
};

}  // namespace tovo
