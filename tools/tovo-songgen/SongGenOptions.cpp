/*
 * Turns the argument list into a ContentOptions in one pass from left to right. An option that
 * needs a value consumes the next argument and checks it before storing it, with ReadNumber doing
 * the numeric ones; an argument that is not an option becomes the output folder, which is
 * required. Values are stored as they are met, so after a failure options may be partly filled,
 * and after a help request it may have no folder.
 */
#include "SongGenOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "data/DemoSongs.h"

namespace songgen {
namespace {

// Accepts the text only if strtod consumes all of it, so "4x" fails, as do overflow, infinity and
// NaN. On failure out keeps its value.
bool ReadNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  // strtod sets errno on a range error but does not clear it on success, so a leftover value would
  // look like a failure.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value)) return false;
  out = value;
  return true;
}

}  // namespace

const char* SongGenOptions::Usage() {
  return "usage: tovo-songgen OUTDIR [--seconds-scale S] [--only CODE] [--base-url URL]\n"
         "                    [--jobs N] [--quality Q]\n"
         "Synthesises the demo songs into OUTDIR/audio/<code>.ogg and writes the catalog\n"
         "OUTDIR/dravel.json, ready for tovo-content-server OUTDIR.\n"
         "  --seconds-scale S  length factor, 0 < S <= 1 (0.05 makes a few bars per song)\n"
         "  --only CODE        make one song; the catalog then lists only that song\n"
         "  --base-url URL     content root in the catalog's audio addresses\n"
         "                     (default http://127.0.0.1:8765)\n"
         "  --jobs N           songs made at once (default: one per core)\n"
         "  --quality Q        Ogg Vorbis quality, 0..1 (default 0.5)\n"
         "  --tracked-beats    the catalog's beat ticks are what the beat tracker finds in\n"
         "                     the rendered audio (default: the score's exact beats, as the\n"
         "                     catalog shipped in the game has them); prints their error\n";
}

bool SongGenOptions::Parse(const std::vector<std::string>& args, ContentOptions& options,
                           bool& help, std::string& error) {
  help = false;
  // Replaces whatever base URL the caller had set; the other fields keep the caller's values
  // unless an argument changes them.
  options.baseUrl = tovo::DemoSongs::kDefaultBaseUrl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      // Help ends parsing at once and skips the check for an output folder, but a bad argument
      // before it has already failed.
      help = true;
      return true;
    }
    const bool takesValue = arg == "--seconds-scale" || arg == "--only" || arg == "--base-url" ||
                            arg == "--jobs" || arg == "--quality";
    if (takesValue) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      double number = 0.0;
      if (arg == "--seconds-scale") {
        if (!ReadNumber(value, number) || number <= 0.0 || number > 1.0) {
          error = "--seconds-scale wants a number above 0 and at most 1, not \"" + value + "\"";
          return false;
        }
        options.secondsScale = number;
      } else if (arg == "--only") {
        if (tovo::DemoSongs::Find(value) == nullptr) {
          error = "no demo song has the code \"" + value + "\"";
          return false;
        }
        options.only = value;
      } else if (arg == "--base-url") {
        // The game downloads catalog songs from the web only.
        if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
          error = "--base-url wants an http or https URL, not \"" + value + "\"";
          return false;
        }
        options.baseUrl = value;
      } else if (arg == "--jobs") {
        // The number is read as a double, so 2.5 is caught by comparing it with its floor; the
        // cast to int would quietly turn it into 2.
        if (!ReadNumber(value, number) || number < 1 || number > 256 || number != std::floor(number)) {
          error = "--jobs wants a whole number from 1 to 256, not \"" + value + "\"";
          return false;
        }
        options.jobs = static_cast<int>(number);
      } else {
        // Of the names in takesValue only --quality gets this far. A new option with a value needs
        // its own branch above, or it would be stored as the quality.
        if (!ReadNumber(value, number) || number < 0.0 || number > 1.0) {
          error = "--quality wants a number from 0 to 1, not \"" + value + "\"";
          return false;
        }
        options.quality = number;
      }
      continue;
    }
    if (arg == "--tracked-beats") {
      options.trackedBeats = true;
      continue;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (arg.rfind("--", 0) == 0) {
      error = "unknown option " + arg;
      return false;
    }
    // Relies on outDir being empty when Parse is called; a preset folder would make the first one
    // given look like a second.
    if (!options.outDir.empty()) {
      error = "only one output folder, please (got \"" + options.outDir.string() + "\" and \"" +
              arg + "\")";
      return false;
    }
    options.outDir = arg;
  }
  if (options.outDir.empty()) {
    error = "no output folder given";
    return false;
  }
  return true;
}

}  // namespace songgen
