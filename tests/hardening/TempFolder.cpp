/*
 * Builds a folder name from the process id and a process-wide counter, so parallel test processes
 * and several folders in one test do not share a path.
 */
#include "TempFolder.h"

#include <unistd.h>

#include <atomic>

namespace hardening {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("tovo-hardening-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + tag);
  std::error_code ec;
  // Process ids come round again, so a folder left by a killed run is emptied first.
  fs::remove_all(path_, ec);
  fs::create_directories(path_, ec);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace hardening
