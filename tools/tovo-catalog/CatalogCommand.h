#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace catalogtool {

// The command line of tovo-catalog, with its output streams, so tests run exactly what
// the tool runs. Returns the exit code: 0 done, 1 the work failed (bad audio, a bad
// catalog, a refused code), 2 a bad command line.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* Usage();

}  // namespace catalogtool
