#pragma once

#include <string>
#include <vector>

#include "ContentWriter.h"

namespace songgen {

// The command line of tovo-songgen.
class SongGenOptions {
 public:
  static const char* Usage();
  // False with `error` set on a bad command line; `help` when usage was asked for.
  static bool Parse(const std::vector<std::string>& args, ContentOptions& options, bool& help,
                    std::string& error);
};

}  // namespace songgen
