/*
 * Turns the command line into one checked request for a level. A single pass over the arguments
 * fills the options and notes which sources of beats were seen; only after it are the sources
 * counted and the mode chosen, so options may come in any order. The first bad argument ends the
 * parse with a message in error and no options. The helpers accept a value only if the whole text
 * is a number.
 */
#include "LevelOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace tovo::level_tool {

namespace {

constexpr double kMaxSeconds = 3600.0;
constexpr int kMaxLoops = 1000;

template <typename T>
bool ParseInteger(const std::string& text, T& out) {
  // from_chars stops at the first character that does not fit, so ptr must have reached the end:
  // "120x" stops at the x and is refused. It skips no spaces, takes no plus sign, and reports a
  // value too large for T as an error.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseSeconds(const std::string& text, double& out) {
  // Without this check an empty text would pass as 0, since strtod would leave end at the start,
  // which is also the end.
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan"; isfinite turns them away, so the caller's range check sees
  // only real numbers.
  return end == text.c_str() + text.size() && std::isfinite(out);
}

bool ParseTickList(const std::string& text, std::vector<int64_t>& out) {
  size_t from = 0;
  // The <= lets an empty last item be seen and refused, so "10,20," fails at from = 6. For "10,20"
  // from goes 0, 3, 6 and passes the size of 5, which ends the loop.
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    int64_t tick = 0;
    if (!ParseInteger(text.substr(from, comma - from), tick)) return false;
    out.push_back(tick);
    from = comma + 1;
  }
  return true;
}

}  // namespace

const char* Usage() {
  return "usage: tovo-level --bpm N --seconds L [options]\n"
         "       tovo-level --ticks START T1,T2,... [options]\n"
         "       tovo-level FILE [options]\n"
         "options: --loops K (default 5)  --seed S  --debug\n"
         "Prints the level built from a tempo over L seconds, from beat ticks in\n"
         "milliseconds, or from the tempo detected in an audio file, as JSON.\n";
}

std::optional<LevelOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  LevelOptions options;
  bool haveBpm = false, haveSeconds = false, haveTicks = false, haveFile = false;
  auto need = [&](size_t i, int count) {
    if (i + count < args.size()) return true;
    error = "missing value after " + args[i];
    return false;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--bpm") {
      if (!need(i, 1)) return std::nullopt;
      // After the ++i, args[i] is the value and no longer the option, so the message quotes what
      // was typed.
      if (!ParseInteger(args[++i], options.bpm) || options.bpm < 0) {
        error = "--bpm takes a whole tempo of 0 or more, not '" + args[i] + "'";
        return std::nullopt;
      }
      haveBpm = true;
    } else if (a == "--seconds") {
      if (!need(i, 1)) return std::nullopt;
      if (!ParseSeconds(args[++i], options.seconds) || options.seconds < 0.0 ||
          options.seconds > kMaxSeconds) {
        error = "--seconds takes a length from 0 to 3600, not '" + args[i] + "'";
        return std::nullopt;
      }
      haveSeconds = true;
    } else if (a == "--ticks") {
      if (!need(i, 2)) return std::nullopt;
      if (!ParseInteger(args[i + 1], options.tickStart)) {
        error = "--ticks takes a start in milliseconds, not '" + args[i + 1] + "'";
        return std::nullopt;
      }
      if (!ParseTickList(args[i + 2], options.ticks)) {
        error = "--ticks takes comma-separated milliseconds, not '" + args[i + 2] + "'";
        return std::nullopt;
      }
      i += 2;
      haveTicks = true;
    } else if (a == "--loops") {
      if (!need(i, 1)) return std::nullopt;
      if (!ParseInteger(args[++i], options.loops) || options.loops < 1 || options.loops > kMaxLoops) {
        error = "--loops takes a count from 1 to 1000, not '" + args[i] + "'";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      if (!need(i, 1)) return std::nullopt;
      uint64_t seed = 0;
      if (!ParseInteger(args[++i], seed)) {
        error = "--seed takes a whole number, not '" + args[i] + "'";
        return std::nullopt;
      }
      options.seed = seed;
    } else if (a == "--debug") {
      // A lone "-" does not count as an option and falls through to the file branch.
      options.debug = true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      if (haveFile) {
        error = "only one audio file at a time";
        return std::nullopt;
      }
      options.file = a;
      haveFile = true;
    }
  }

  // Tempo and length together form one source, so giving either counts once; a half-given pair
  // gets its own message below.
  const int sources = (haveBpm || haveSeconds ? 1 : 0) + (haveTicks ? 1 : 0) + (haveFile ? 1 : 0);
  if (sources != 1) {
    error = sources == 0 ? "say where the beats come from" : "give one source of beats only";
    return std::nullopt;
  }
  if (haveBpm != haveSeconds && !haveTicks && !haveFile) {
    error = "--bpm and --seconds go together";
    return std::nullopt;
  }
  options.mode = haveTicks ? LevelOptions::Mode::Ticks
                 : haveFile ? LevelOptions::Mode::File
                            : LevelOptions::Mode::Tempo;
  return options;
}

}  // namespace tovo::level_tool
