#include "Arrangement.h"

#include <algorithm>
#include <utility>

namespace songgen {
namespace {

// Sections and their length in bars for a song of `bars` bars (a multiple of four, 40+).
std::vector<std::pair<Section, int>> Plan(int bars) {
  const int phrases = bars / 4;
  const int drops = phrases - 9;
  const int first = drops / 2;
  const int second = drops - first;
  return {{Section::Intro, 8},    {Section::Build, 8},  {Section::Drop, first * 4},
          {Section::Breakdown, 8}, {Section::Build, 4}, {Section::Drop, second * 4},
          {Section::Outro, bars - 28 - drops * 4}};
}

std::vector<BarPlace> Lay(int bars) {
  std::vector<BarPlace> places;
  int drop = 0;
  for (const auto& [section, length] : Plan(bars)) {
    if (section == Section::Build) ++drop;
    for (int i = 0; i < length; ++i) {
      places.push_back({section, i, length, section == Section::Build || section == Section::Drop
                                                ? drop
                                                : 0});
    }
  }
  return places;
}

}  // namespace

Arrangement::Arrangement(int bars) {
  constexpr int kReferenceBars = 48;
  bars = std::max(bars, 1);
  if (bars >= 40 && bars % 4 == 0) {
    places_ = Lay(bars);
    return;
  }
  // A short song walks through the reference form at even steps.
  const std::vector<BarPlace> reference = Lay(kReferenceBars);
  for (int b = 0; b < bars; ++b) {
    places_.push_back(reference[static_cast<size_t>(b * kReferenceBars / bars)]);
  }
}

const BarPlace& Arrangement::At(int bar) const {
  return places_[static_cast<size_t>(std::clamp(bar, 0, bars() - 1))];
}

}  // namespace songgen
