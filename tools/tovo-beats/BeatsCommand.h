#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace beats {

// tovo-beats [-h] [--] FILE...: the beat times of each music file, one per line in
// seconds, each line led by "FILE: " when there are several files. A file that cannot be
// decoded gets a message on `err` and the others are still tracked; one without beats
// (silence) is read but said so on `err`. Returns the exit status: 0 when every file was
// read, 1 otherwise, 2 for a bad command line.
int RunBeats(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace beats
