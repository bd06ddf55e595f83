/*
 * Stores a list of named images in one file and reads it back only if it passes a chain of checks.
 * Save lays out the magic, the key, the picture count, then a name and size for each picture, then
 * all the pixels in the same order, and last a hash of everything before it. Load walks that same
 * layout, so the two must change together. Numbers go through Put and Reader, which agree on
 * putting the low byte first.
 */
#include "gameplay/art/ArtCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/engine/Log.h"

namespace tovo {

namespace {

constexpr char kMagic[8] = {'T', 'O', 'V', 'O', 'A', 'R', 'T', '1'};
// Bounds the sizes read from a file, which also keeps width × height × 4 well within 64 bits.
constexpr int kMaxSide = 8192;

// Appends the low `bytes` bytes of `v`, lowest first, whatever the processor's own order: 0x0102
// in two bytes becomes 02 01. Anything higher is dropped.
void Put(std::vector<uint8_t>& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A view that owns nothing; it is valid only while the mapping behind it lasts.
struct Bytes {
  const uint8_t* p;
  size_t n;
  size_t size() const { return n; }
  const uint8_t* data() const { return p; }
  uint8_t operator[](size_t i) const { return p[i]; }
};

// Reads numbers in Put's format and moves along. A read past the end returns 0, stays where it is
// and clears `ok`, which is never set again, so one test can cover several reads.
struct Reader {
  const Bytes& b;
  size_t at = 0;
  bool ok = true;
  uint64_t Get(int bytes) {
    if (at + static_cast<size_t>(bytes) > b.size()) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(b[at++]) << (8 * i);
    return v;
  }
};

}  // namespace

uint64_t ArtCache::Hash(const uint8_t* data, size_t size, uint64_t seed) {
  // A multiply-rotate mix over 64-bit words: quick over megabytes, and any changed byte
  // changes the sum.
  uint64_t h = seed ^ 0x9E3779B97F4A7C15ull ^ (size * 0xC2B2AE3D27D4EB4Full);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    // memcpy because `data` need not be aligned for 64-bit reads.
    std::memcpy(&w, data + i, 8);
    h ^= w * 0xFF51AFD7ED558CCDull;
    h = (h << 31 | h >> 33) * 0x9E3779B97F4A7C15ull;
  }
  // Packs the last 0 to 7 bytes into one word. Zero bytes at the end would not show in it, but the
  // size mixed in at the start tells such blocks apart.
  uint64_t tail = 0;
  for (size_t k = 0; i < size; ++i, ++k) tail |= static_cast<uint64_t>(data[i]) << (8 * k);
  h ^= tail * 0xFF51AFD7ED558CCDull;
  // Folds the high bits back into the low ones, which multiplication alone does not reach.
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// The path's hash seeds the hash of the three numbers, so a copy of the program in another place
// gets another key too.
uint64_t ArtCache::BuildKey(uint32_t artVersion) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return 0;
  const auto size = std::filesystem::file_size(exe, ec);
  if (ec) return 0;
  const auto written = std::filesystem::last_write_time(exe, ec);
  if (ec) return 0;
  const std::string path = exe.string();
  uint64_t parts[3] = {artVersion, static_cast<uint64_t>(size),
                       static_cast<uint64_t>(written.time_since_epoch().count())};
  uint64_t key = Hash(reinterpret_cast<const uint8_t*>(parts), sizeof parts,
                      Hash(reinterpret_cast<const uint8_t*>(path.data()), path.size()));
  // 0 is kept to mean "no key", so a hash that happens to be 0 becomes 1.
  return key ? key : 1;
}

// A variable that is set but empty counts as unset.
std::filesystem::path ArtCache::DefaultFolder() {
  if (const char* d = std::getenv("TOVO_CACHE_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return std::filesystem::path(x) / "tovo";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "tovo";
  return {};
}

// `out` is changed only on success, so after a false the caller can fill it as if nothing had
// happened.
bool ArtCache::Load(uint64_t key, const std::vector<std::string>& names, std::vector<engine::Image>& out) const {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return false;
  // The file is mapped, not read: its pages come straight from the system's cache.
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // An empty file is turned away here because mmap refuses a length of 0.
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
    if (fd >= 0) ::close(fd);
    engine::Log::Format("Art cache {} could not be read; painting the art", file_.string());
    return false;
  }
  const size_t fileSize = static_cast<size_t>(st.st_size);
  // The mapping outlives the descriptor, which can be closed straight away.
  void* mapped = ::mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    engine::Log::Format("Art cache {} could not be read; painting the art", file_.string());
    return false;
  }
  // Releases the mapping on every return below. The images hold copies of their pixels, so they do
  // not depend on it.
  struct Unmap {
    void* p;
    size_t n;
    ~Unmap() { ::munmap(p, n); }
  } unmap{mapped, fileSize};
  const Bytes bytes{static_cast<const uint8_t*>(mapped), fileSize};
  auto damaged = [&](const char* why) {
    engine::Log::Format("Art cache {} is damaged ({}); painting the art anew", file_.string(), why);
    return false;
  };
  // The smallest file with all the fixed fields is 8 + 8 + 4 + 8 = 28 bytes, which lets the sum,
  // key and count be read without further checks.
  if (bytes.size() < sizeof kMagic + 8 + 4 + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return damaged("not an art cache");
  }
  // Everything before the stored sum; no name or pixel may reach past it.
  const size_t body = bytes.size() - 8;
  Reader sum{bytes, body};
  if (sum.Get(8) != Hash(bytes.data(), body)) return damaged("its contents do not match their sum");
  Reader r{bytes, sizeof kMagic};
  if (r.Get(8) != key) {
    engine::Log::Format("Art cache {} holds another build's art; painting the art", file_.string());
    return false;
  }
  const uint64_t count = r.Get(4);
  if (count != names.size()) return damaged("another set of pictures");
  struct Shape {
    int w, h;
  };
  std::vector<Shape> shapes;
  shapes.reserve(names.size());
  for (const std::string& name : names) {
    const uint64_t length = r.Get(2);
    // The length is checked before the view is made, so the comparison stays inside the mapping.
    if (!r.ok || r.at + length > body || std::string_view(reinterpret_cast<const char*>(bytes.data() + r.at), length) != name) {
      return damaged("another set of pictures");
    }
    r.at += length;
    const auto w = static_cast<int>(r.Get(4)), h = static_cast<int>(r.Get(4));
    // A stored value too large for int turns negative in the cast, which the tests for less than 0
    // catch.
    if (!r.ok || w < 0 || h < 0 || w > kMaxSide || h > kMaxSide) return damaged("a picture of impossible size");
    shapes.push_back({w, h});
  }
  std::vector<engine::Image> images;
  images.reserve(shapes.size());
  for (const Shape& s : shapes) {
    // Four bytes a pixel: 640 × 128 takes 327,680.
    const size_t n = static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 4;
    if (r.at + n > body) return damaged("cut short");
    images.push_back(engine::Image::FromPixels(s.w, s.h, std::vector<uint8_t>(bytes.data() + r.at, bytes.data() + r.at + n)));
    r.at += n;
  }
  if (r.at != body) return damaged("trailing bytes");
  out = std::move(images);
  return true;
}

bool ArtCache::Save(uint64_t key, const std::vector<std::string>& names, const std::vector<engine::Image>& images) const {
  if (names.size() != images.size()) return false;
  // An estimate for reserve only: each picture's 10 bytes are 2 for the name length and 4 each for
  // width and height, and 64 more than covers the fixed fields.
  size_t total = 64;
  for (size_t i = 0; i < images.size(); ++i) total += names[i].size() + 10 + images[i].pixels().size();
  // Made from the magic and then grown: g++ 12 at -O2 takes an insert of the magic into a
  // freshly reserved vector for a write past its end (a false -Wstringop-overflow).
  std::vector<uint8_t> b(std::begin(kMagic), std::end(kMagic));
  b.reserve(total + 8);
  Put(b, key, 8);
  Put(b, names.size(), 4);
  for (size_t i = 0; i < names.size(); ++i) {
    Put(b, names[i].size(), 2);
    b.insert(b.end(), names[i].begin(), names[i].end());
    Put(b, static_cast<uint64_t>(images[i].width()), 4);
    Put(b, static_cast<uint64_t>(images[i].height()), 4);
  }
  for (const engine::Image& img : images) b.insert(b.end(), img.pixels().begin(), img.pixels().end());
  // The hash is worked out before Put appends it, so it covers all the bytes but its own, as Load
  // expects.
  Put(b, Hash(b.data(), b.size()), 8);

  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // The process id keeps two running games from writing to the same temporary file. It sits beside
  // the target, so the rename stays within one folder.
  const std::filesystem::path temp = file_.string() + ".tmp" + std::to_string(getpid());
  {
    std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
    outFile.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!outFile) {
      engine::Log::Format("Art cache not written to {}", file_.string());
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file_, ec);
  if (ec) {
    engine::Log::Format("Art cache not written to {}: {}", file_.string(), ec.message());
    // Comes after the log line because remove overwrites `ec`.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace tovo
