// tovo-songgen OUTDIR: synthesises the demo songs and the catalog for the content server.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ContentWriter.h"
#include "SongGenOptions.h"

// Exit codes: 0 for success or help, 1 when writing fails, 2 for bad arguments.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  songgen::ContentOptions options;
  bool help = false;
  std::string error;
  // Parse fills options, help and error together; a parse failure wins over a request for help.
  if (!songgen::SongGenOptions::Parse(args, options, help, error)) {
    std::fprintf(stderr, "tovo-songgen: %s\n%s", error.c_str(), songgen::SongGenOptions::Usage());
    return 2;
  }
  if (help) {
    std::printf("%s", songgen::SongGenOptions::Usage());
    return 0;
  }

  // A steady clock keeps the elapsed time right even if the system time is adjusted during the
  // run.
  const auto started = std::chrono::steady_clock::now();
  std::vector<songgen::SongReport> reports;
  const bool ok = songgen::ContentWriter::Write(options, reports, error);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Reports are printed before the overall result is checked, so a failed run still shows which
  // songs succeeded and why others did not.
  for (const songgen::SongReport& r : reports) {
    if (r.ok) {
      std::printf("%-16s %6.1f s  peak %.3f (decoded %.3f)  rms %.3f  limiter %.2f  %7zu bytes"
                  "  (%.1f s)\n",
                  r.code.c_str(), r.seconds, r.peak, r.decodedPeak, r.rms, r.limiterGain,
                  r.bytes, r.renderSeconds);
      if (options.trackedBeats) {
        // The empty string padded to 16 columns lines this row up under the song's code.
        std::printf("%-16s tracked %zu beats; of the score's %zu, %zu within 70 ms, error median %.1f ms,"
                    " max %.1f ms\n",
                    "", r.beatsFound, r.beatsScored, r.beatsWithin70Ms, r.beatErrorMedianMs, r.beatErrorMaxMs);
      }
    } else {
      std::fprintf(stderr, "tovo-songgen: %s: %s\n", r.code.c_str(), r.error.c_str());
    }
  }
  if (!ok) {
    std::fprintf(stderr, "tovo-songgen: %s\n", error.c_str());
    return 1;
  }
  // Reached only when Write succeeded; elapsed covers Write alone, not the printing.
  std::printf("wrote %zu songs and %s in %.1f s\n", reports.size(),
              (options.outDir / "dravel.json").string().c_str(), elapsed);
  return 0;
}
