/*
 * Fills the shared sine table before it is read.
 */
#include "Waveforms.h"

namespace songgen {
namespace {

// Two entries past the cycle: Sine reads i + 1, and a tiny negative phase can round up to i =
// 4096.
std::array<float, 4096 + 2> MakeSineTable() {
  std::array<float, 4096 + 2> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<float>(std::sin(kTwoPi * static_cast<double>(i) / 4096.0));
  }
  return table;
}

}  // namespace

const std::array<float, Waveforms::kSineSize + 2> Waveforms::kSineTable = MakeSineTable();

}  // namespace songgen
