#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// A file the player picked or dropped, opened for reading. Only a regular file opens:
// a folder, a device or a pipe behind the path is refused before anything reads it.
class PickedFile {
 public:
  // Null with `error` set when the path is not a readable regular file.
  static std::unique_ptr<PickedFile> Open(const std::string& path, std::string& error);
  ~PickedFile();
  PickedFile(const PickedFile&) = delete;
  PickedFile& operator=(const PickedFile&) = delete;

  int fd() const { return fd_; }
  int64_t size() const { return size_; }
  const std::string& path() const { return path_; }
  // The usual extension of the audio format its first bytes show ("mp3", "ogg", "flac",
  // "wav", "aiff"), or empty when they show none of them.
  std::string AudioExtension() const;

 private:
  PickedFile(int fd, int64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  int fd_;
  int64_t size_;
  std::string path_;
};

}  // namespace engine
