// tovo-decode [--clip | --check] [--memory] FILE...: decodes each file the way the game plays a song,
// through the stream it plays from, a chunk at a time from its first frame to its last, and
// prints what came out. --clip decodes it into a clip held in memory instead (read and decoded
// on a thread of its own), as the tools do. With --memory it
// also prints the process's peak memory against the decoded clip's size. --check reads the
// file's bytes into memory and checks them as a downloaded song is checked before it is kept.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/AudioLoadJob.h"
#include "platform/audio/AudioStreamDecoder.h"
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tovo-decode [--clip | --check] [--memory] FILE...\n"
               "Prints \"FILE: FRAMES frames, CHANNELS ch, RATE Hz, SECONDS s\" for each file.\n"
               "--clip decodes into a clip held in memory instead of through the song's stream.\n"
               "--check checks the file's bytes as a download is checked, keeping no clip.\n"
               "--memory adds the peak resident memory of the process, the memory the decode\n"
               "added on top of what the process held before, and the clip's own size.\n");
  return 2;
}

// Resident memory now, in bytes.
long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

long long PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

}  // namespace

int main(int argc, char** argv) {
  bool memory = false;
  bool clipped = false;
  bool check = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--memory") == 0) {
      memory = true;
    } else if (std::strcmp(argv[first], "--clip") == 0) {
      clipped = true;
    } else if (std::strcmp(argv[first], "--check") == 0) {
      check = true;
    } else {
      return Usage();
    }
  }
  if (first >= argc) return Usage();

  int failures = 0;
  for (int i = first; i < argc; ++i) {
    const char* file = argv[i];
    const long long before = ResidentBytes();
    if (check) {
      // Held whole, as a downloaded body is.
      std::ifstream in(file, std::ios::binary | std::ios::ate);
      auto bytes = std::make_shared<std::vector<uint8_t>>(in ? static_cast<size_t>(in.tellg()) : 0);
      in.seekg(0);
      in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
      const long long held = static_cast<long long>(bytes->size());
      const auto job = engine::AudioLoadJob::CheckBytes(std::move(bytes), file);
      while (!job->isDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      const engine::DecodeResult& result = job->result();
      if (result.status != engine::DecodeStatus::Ok) {
        std::fprintf(stderr, "tovo-decode: %s: %s (%s)\n", file, result.reason.c_str(),
                     engine::DecodeStatusName(result.status));
        ++failures;
        continue;
      }
      std::printf("%s: decodes%s\n", file, result.whole ? " whole" : ", cut short");
      if (memory) {
        const double added = static_cast<double>(PeakResidentBytes() - before);
        std::printf("  peak %.1f MB, added %.1f MB, of which the file's bytes %.1f MB\n", PeakResidentBytes() / 1048576.0,
                    added / 1048576.0, held / 1048576.0);
      }
      continue;
    }
    if (!clipped) {
      engine::DecodeStatus status = engine::DecodeStatus::Ok;
      std::string why;
      const auto stream = engine::AudioStreamDecoder::Open(file, status, why);
      if (!stream) {
        std::fprintf(stderr, "tovo-decode: %s: %s (%s)\n", file, why.c_str(), engine::DecodeStatusName(status));
        ++failures;
        continue;
      }
      constexpr int64_t kChunk = 4096;  // what the game's stream decodes at a time
      std::vector<float> chunk(static_cast<size_t>(kChunk) * stream->channels());
      long long frames = 0;
      for (int64_t got; (got = stream->Read(chunk.data(), kChunk)) > 0;) frames += got;
      std::printf("%s: %lld frames, %d ch, %d Hz, %.3f s\n", file, frames, stream->channels(), stream->frequency(),
                  static_cast<double>(frames) / stream->frequency());
      if (memory) {
        const double clipBytes = static_cast<double>(frames) * stream->channels() * sizeof(float);
        const double added = static_cast<double>(PeakResidentBytes() - before);
        std::printf("  peak %.1f MB, added %.1f MB, clip %.1f MB, added/clip %.3f\n", PeakResidentBytes() / 1048576.0,
                    added / 1048576.0, clipBytes / 1048576.0, added / clipBytes);
      }
      continue;
    }
    const auto job = engine::AudioLoadJob::FromFile(file, file);
    while (!job->isDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const engine::DecodeResult& result = job->result();
    if (!result.clip) {
      std::fprintf(stderr, "tovo-decode: %s: %s (%s)\n", file, result.reason.c_str(),
                   engine::DecodeStatusName(result.status));
      ++failures;
      continue;
    }
    const auto& clip = *result.clip;
    std::printf("%s: %lld frames, %d ch, %d Hz, %.3f s%s\n", file, static_cast<long long>(clip.frames()),
                clip.channels(), clip.frequency(), clip.length(), result.whole ? "" : ", cut short");
    if (memory) {
      const double clipBytes = static_cast<double>(clip.data().size() * sizeof(float));
      const double added = static_cast<double>(PeakResidentBytes() - before);
      std::printf("  peak %.1f MB, added %.1f MB, clip %.1f MB, added/clip %.3f\n", PeakResidentBytes() / 1048576.0,
                  added / 1048576.0, clipBytes / 1048576.0, added / clipBytes);
    }
  }
  return failures == 0 ? 0 : 1;
}
