/*
 * Turns the command line into options and runs the game with them, returning its result; a
 * rejected command line exits with 2, and version wins over help.
 */
#include <cstdio>
#include <string>

#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "engine/Version.h"

int main(int argc, char** argv) {
  std::string error;
  auto options = tovo::AppOptions::Parse(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "tovo: %s\n%s", error.c_str(), tovo::AppOptions::Usage());
    return 2;
  }
  if (options->version) {
    std::printf("tovo %s\n", engine::kVersion);
    return 0;
  }
  if (options->help) {
    std::printf("%s", tovo::AppOptions::Usage());
    return 0;
  }
  return tovo::GameApp(*options).Run();
}
