/*
 * Opens a picked path, refuses anything but a regular file, and tells the audio format from the
 * leading bytes. Open is the one way to get an object, which then owns the descriptor and closes
 * it on destruction. AudioExtension reads at offset 0 with pread, so the position used by other
 * readers of fd() does not move.
 */
#include "platform/plugin/PickedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

std::unique_ptr<PickedFile> PickedFile::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "no file given";
    return nullptr;
  }
  // Non-blocking, so that opening a pipe cannot hang; fstat then refuses it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "not a regular file";
    return nullptr;
  }
  // The flag was needed for the opening alone; if it cannot be cleared, the file still opens.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<PickedFile>(new PickedFile(fd, static_cast<int64_t>(st.st_size), path));
}

PickedFile::~PickedFile() { close(fd_); }

// 0xFF 0xFB passes the MPEG test (layer bits 0x02), while 0xFF 0xF1, as an AAC ADTS stream starts,
// has layer bits 0 and gives an empty result.
std::string PickedFile::AudioExtension() const {
  unsigned char h[12] = {};
  ssize_t n;
  do {
    n = pread(fd_, h, sizeof h, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 4) return {};
  auto at = [&](size_t off, const char* tag) { return static_cast<size_t>(n) >= off + 4 && std::memcmp(h + off, tag, 4) == 0; };
  if (std::memcmp(h, "ID3", 3) == 0) return "mp3";
  // An MPEG audio frame header: 11 sync bits, a known version and a layer.
  if (h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x18) != 0x08 && (h[1] & 0x06) != 0) return "mp3";
  if (at(0, "OggS")) return "ogg";
  if (at(0, "fLaC")) return "flac";
  if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) return "wav";
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return "aiff";
  return {};
}

}  // namespace engine
