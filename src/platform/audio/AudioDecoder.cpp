#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "platform/engine/Log.h"

namespace engine {
namespace {

// libsndfile reads through these callbacks so a download never touches the disk.
struct MemoryFile {
  const uint8_t* bytes;
  sf_count_t size;
  sf_count_t position;
};

sf_count_t MemoryLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = f->position;
  if (whence == SEEK_END) base = f->size;
  const sf_count_t target = base + offset;
  if (target < 0) return -1;
  f->position = target;
  return f->position;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  if (count <= 0 || f->position >= f->size) return 0;
  const sf_count_t n = std::min(count, f->size - f->position);
  std::memcpy(out, f->bytes + f->position, static_cast<size_t>(n));
  f->position += n;
  return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

std::shared_ptr<AudioClip> Fail(const std::string& name, const std::string& reason,
                                std::string* why) {
  Log::Format("AudioDecoder: cannot decode \"{}\": {}", name, reason);
  if (why) *why = reason;
  return nullptr;
}

// A damaged header may claim any length, so the first reservation is bounded and
// the buffer grows with what is actually decoded.
size_t FirstReservation(const SF_INFO& info) {
  constexpr sf_count_t kTenMinutesAt48k = 10 * 60 * 48000;
  const sf_count_t frames = std::clamp<sf_count_t>(info.frames, 0, kTenMinutesAt48k);
  return static_cast<size_t>(frames) * static_cast<size_t>(info.channels);
}

// A song is tens of megabytes written once from start to end; in 2 MB pages the
// kernel faults it in a few dozen times instead of some sixteen thousand.
void AdviseHugePages(void* data, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

std::shared_ptr<AudioClip> AudioDecoder::Decode(const uint8_t* bytes, size_t size, std::string name,
                                                std::string* why) {
  if (bytes == nullptr || size == 0) return Fail(name, "no data", why);

  SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
  MemoryFile file{bytes, static_cast<sf_count_t>(size), 0};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (sf == nullptr) return Fail(name, sf_strerror(nullptr), why);

  std::vector<float> samples;
  std::string failure;
  if (info.channels < 1 || info.channels > AudioClip::kMaxChannels ||
      info.samplerate < AudioClip::kMinFrequency || info.samplerate > AudioClip::kMaxFrequency) {
    failure = "unsupported shape: " + std::to_string(info.channels) + " channels at " +
              std::to_string(info.samplerate) + " Hz";
  } else {
    try {
      // A truncated MP3 still reports its full length, so read until nothing comes.
      constexpr sf_count_t kChunkFrames = 16384;
      const size_t chunkValues = static_cast<size_t>(kChunkFrames) * info.channels;
      samples.reserve(FirstReservation(info) + chunkValues);
      AdviseHugePages(samples.data(), samples.capacity() * sizeof(float));
      size_t used = 0;
      for (;;) {
        if (samples.size() < used + chunkValues) samples.resize(used + chunkValues);
        const sf_count_t got = sf_readf_float(sf, samples.data() + used, kChunkFrames);
        if (got <= 0) break;
        used += static_cast<size_t>(got) * info.channels;
      }
      samples.resize(used);
      if (used == 0) failure = "no audio frames could be decoded";
    } catch (const std::bad_alloc&) {
      failure = "out of memory";
    }
  }
  sf_close(sf);
  if (!failure.empty()) return Fail(name, failure, why);

  if (samples.capacity() - samples.size() > samples.size() / 8) samples.shrink_to_fit();
  auto clip =
      AudioClip::FromSamples(std::move(name), std::move(samples), info.channels, info.samplerate);
  if (!clip && why) *why = "unusable clip shape";
  return clip;
}

std::shared_ptr<AudioClip> AudioDecoder::DecodeFile(const std::filesystem::path& path,
                                                    std::string* why) {
  const std::string name = path.stem().string();
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return Fail(name, "no such file " + path.string(), why);
  if (std::filesystem::is_directory(status)) {
    return Fail(name, path.string() + " is a folder", why);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(name, "cannot open " + path.string(), why);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0) return Fail(name, "cannot read " + path.string(), why);
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return Fail(name, "out of memory reading " + path.string(), why);
  }
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (in.gcount() != size) return Fail(name, "cannot read " + path.string(), why);
  return Decode(bytes.data(), bytes.size(), name, why);
}

}  // namespace engine
