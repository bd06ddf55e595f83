/*
 * Recognises MP3 and Ogg Vorbis from leading bytes, checking the size before reading each field.
 */
#include "platform/audio/AudioSniff.h"

#include <cstring>

namespace engine {

bool LooksLikeMp3(const uint8_t* b, size_t size) {
  if (size >= 10 && std::memcmp(b, "ID3", 3) == 0) return true;
  if (size < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int version = (b[1] >> 3) & 3, layer = (b[1] >> 1) & 3;
  const int bitrate = b[2] >> 4, rate = (b[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

bool LooksLikeVorbis(const uint8_t* b, size_t size) {
  if (size < 28 || std::memcmp(b, "OggS", 4) != 0) return false;
  // Packet data follows the segment table: with b[26] = 1 it starts at 28, so 35 bytes are needed.
  const size_t packet = 27 + static_cast<size_t>(b[26]);
  return size >= packet + 7 && std::memcmp(b + packet, "\x01vorbis", 7) == 0;
}

}  // namespace engine
