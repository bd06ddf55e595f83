#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tovo {

// SHA-256 of a file's bytes, as 64 lower-case hex digits: the name under which what
// the game learns about a song file (its beats) is kept, so a renamed or moved copy of
// the same song is known and a changed file is not.
class ContentHash {
 public:
  ContentHash();
  void Add(std::span<const uint8_t> bytes);
  std::string Hex();  // finishes the hash; Add no more after it

  static std::string Of(std::span<const uint8_t> bytes);
  // nullopt with `error` when the file cannot be read.
  static std::optional<std::string> OfFile(const std::filesystem::path& path, std::string& error);

 private:
  void Block(const uint8_t* p);

  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> buffer_{};
  size_t used_ = 0;
  uint64_t length_ = 0;
};

}  // namespace tovo
