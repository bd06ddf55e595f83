#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace contentserver {

// From a request target to an open file inside the content folder.
class ContentPath {
 public:
  // The path of a request target ("/audio/a%20b.ogg?x=1" -> "/audio/a b.ogg"): the query
  // dropped, escapes decoded. False (answer 400) for a target that is not a path from
  // the root, a broken escape or a NUL byte.
  static bool Decode(std::string_view target, std::string& path);

  // The names a decoded path walks through, empty and "." parts skipped. False (answer
  // 403) for "..", a name starting with a dot (.git, .env), a backslash, or a path that
  // does not start at the root.
  static bool Parts(std::string_view path, std::vector<std::string>& parts);

  // Opens the file one name at a time from the folder's handle, following no link on the
  // way, so what was checked is what gets served. The file's handle, or -1 with `status`
  // set: 403 for a link or a file not to be served, 404 for a missing one.
  static int Open(int folder, const std::vector<std::string>& parts, int& status);
};

}  // namespace contentserver
