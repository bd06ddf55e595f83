#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovo {

// A catalog song's code names files: the content folder's audio/<code>.<ext> and the
// game's cached <code>.mp3. So a code must be a plain file name stem: no separators, no
// "..", nothing hidden or invisible, and short.
class CatalogCode {
 public:
  static constexpr size_t kMaxLength = 64;

  // Empty when `code` is safe; otherwise why not, as a sentence fragment for a message
  // ("contains a path separator").
  static std::string Problem(std::string_view code);
  static bool IsSafe(std::string_view code) { return Problem(code).empty(); }
};

}  // namespace tovo
