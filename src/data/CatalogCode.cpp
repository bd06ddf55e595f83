#include "data/CatalogCode.h"

#include <fmt/format.h>

namespace tovo {

std::string CatalogCode::Problem(std::string_view code) {
  if (code.empty()) return "is empty";
  if (code.size() > kMaxLength) return fmt::format("is longer than {} characters", kMaxLength);
  if (code.find("..") != std::string_view::npos) return "contains \"..\"";
  if (code.front() == '.') return "starts with a dot";
  for (unsigned char c : code) {
    if (c == '/' || c == '\\') return "contains a path separator";
    if (c < 0x20 || c == 0x7F) return "contains a control character";
    if (c == ' ') return "contains a space";
    if (c >= 0x80) return "contains a character outside ASCII";
    // Letters, digits and a few marks keep it a name every file system and URL takes as is.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) return fmt::format("contains '{}' (use letters, digits, '-', '_' and '.')", static_cast<char>(c));
  }
  return {};
}

}  // namespace tovo
