/*
 * Brings beat times in seconds into the game's tick form, and reads such times from text. The
 * conversion drops times it cannot use, while the parser stops at the first bad line and reports
 * it. Both yield strictly increasing lists.
 */
#include "data/BeatTicks.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace tovo {

BeatData BeatTicks::FromSeconds(std::span<const double> beats) {
  BeatData data;
  data.start = kOrigin;
  data.list.reserve(beats.size());
  for (double t : beats) {
    // Far beyond any song; keeps the conversion in range.
    if (!std::isfinite(t) || t < 0.0 || t > 1e9) continue;
    // The offset follows the rounding: 0.5 s becomes 1000 + 500 = 1500.
    const int64_t tick = kOrigin + std::llround(t * 1000.0);
    // Ticks must strictly increase: 0.5001 s and 0.5004 s both round to 1500, so the second is
    // dropped, as is a time that runs backwards.
    if (!data.list.empty() && tick <= data.list.back()) continue;
    data.list.push_back(tick);
  }
  return data;
}

std::optional<std::vector<double>> BeatTicks::ParseSeconds(std::string_view text, std::string& error) {
  std::vector<double> beats;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // text.
    ++lineNumber;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    double t = 0.0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), t);
    // from_chars stops at the first character it cannot use, so the end pointer must be checked to
    // refuse "1.5s"; it also accepts "inf" and "nan", which isfinite refuses.
    if (ec != std::errc() || ptr != line.data() + line.size() || !std::isfinite(t)) {
      error = fmt::format("line {}: \"{}\" is not a time in seconds", lineNumber, line);
      return std::nullopt;
    }
    if (t < 0.0) {
      error = fmt::format("line {}: {} is before the start of the song", lineNumber, line);
      return std::nullopt;
    }
    if (!beats.empty() && t <= beats.back()) {
      error = fmt::format("line {}: {} does not come after {}", lineNumber, line, beats.back());
      return std::nullopt;
    }
    beats.push_back(t);
  }
  if (beats.empty()) {
    error = "no beat times";
    return std::nullopt;
  }
  return beats;
}

}  // namespace tovo
