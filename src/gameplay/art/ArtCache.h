#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/Image.h"

namespace tovo {

// The painted pictures kept in one file between starts, so a start reads them instead
// of painting them. A file is used only when it was written for the same art (`key`:
// the art's version and the build that paints it) with the same pictures in the same
// order, and its contents still hash to the sum stored with them; anything else is
// painted anew and written again.
class ArtCache {
 public:
  explicit ArtCache(std::filesystem::path file) : file_(std::move(file)) {}

  // The pictures named `names`, in that order; false (with a log line saying why,
  // unless there simply is no file yet) when the file cannot serve them.
  bool Load(uint64_t key, const std::vector<std::string>& names, std::vector<engine::Image>& out) const;
  // Writes through a temporary file renamed into place, so a reader never sees half a file.
  bool Save(uint64_t key, const std::vector<std::string>& names, const std::vector<engine::Image>& images) const;

  const std::filesystem::path& file() const { return file_; }

  // 64-bit hash of a block of bytes, eight at a time.
  static uint64_t Hash(const uint8_t* data, size_t size, uint64_t seed = 0);
  // What a build's art depends on: `artVersion` and the running program's size and
  // time of writing, so a rebuilt game never reads pictures an older one painted.
  // 0 when the program cannot be told apart (then nothing is cached).
  static uint64_t BuildKey(uint32_t artVersion);
  // $TOVO_CACHE_DIR, else $XDG_CACHE_HOME/tovo, else ~/.cache/tovo; empty when none is known.
  static std::filesystem::path DefaultFolder();

 private:
  std::filesystem::path file_;
};

}  // namespace tovo
