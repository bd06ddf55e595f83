/*
 * Writes a 44-byte WAV header and then the raw samples, all in the machine's own byte order, so it
 * needs a little-endian machine.
 */
#include "FloatWav.h"

#include <cstdint>
#include <fstream>

namespace testsupport {

void WriteFloatWav(const std::filesystem::path& path, std::span<const float> samples, int channels, int frequency) {
  const auto bytes = static_cast<uint32_t>(samples.size() * sizeof(float));
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The size leaves out the first 8 bytes: 44 - 8 = 36.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(frequency));
  // Bytes per second: 48000 Hz in stereo gives 384000.
  u32(static_cast<uint32_t>(frequency * channels * 4));
  u16(static_cast<uint16_t>(channels * 4));
  u16(32);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

}  // namespace testsupport
