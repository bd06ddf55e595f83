#include <cstdio>
#include <cstring>

#include "engine/Version.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tovo %s\n", engine::kVersion);
      return 0;
    }
  }
  std::printf("usage: tovo [--help] [--version]\n");
  return 0;
}
