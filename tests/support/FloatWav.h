#pragma once

#include <filesystem>
#include <span>

namespace testsupport {

// Writes interleaved samples as a 32-bit float WAV file, which every decoder reads back
// to the exact values.
void WriteFloatWav(const std::filesystem::path& path, std::span<const float> samples, int channels, int frequency);

}  // namespace testsupport
