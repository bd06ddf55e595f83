/*
 * Scoped helpers for store tests: one owns a temporary folder, the other records log lines, and
 * each undoes its effect in its destructor.
 */
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/engine/Log.h"

namespace storetest {

// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovo-store-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the buffer must be writable and holds the final
    // name. On failure path_ stays empty, which tests check through Path().
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    // The sink keeps this object's address, so the destructor must clear it and copying is
    // disabled.
    engine::Log::SetSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~LogCapture() { engine::Log::SetSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(std::string_view part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace storetest
