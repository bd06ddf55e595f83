#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/BeatData.h"

namespace tovo {

// Beat times in seconds (from the start of the audio) as the catalog's beat data: ticks
// in milliseconds on a clock that starts at kOrigin, because a start of 0 would read as
// "no beat data". Catalog songs and the player's own songs share this form, so both
// reach the level builder through the same beat-tick path.
class BeatTicks {
 public:
  static constexpr int64_t kOrigin = 1000;

  // Each time rounded to the millisecond; times that are not finite or below 0 are
  // skipped, and so is a time that rounds onto the previous tick.
  static BeatData FromSeconds(std::span<const double> beats);

  // Reads beat times in seconds, one a line (what tovo-beats prints); blank lines and
  // lines starting with '#' are skipped. nullopt with `error` ("line 4: ...") when a
  // line is not a number, a time is negative or not after the one before, or there is
  // no time at all.
  static std::optional<std::vector<double>> ParseSeconds(std::string_view text, std::string& error);
};

}  // namespace tovo
