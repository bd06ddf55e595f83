// libtovo-alloc-probe.so: counts the heap allocations of the game's frames of play.
//
//   TOVO_ALLOC_PROBE=1 LD_PRELOAD=build/release/bench/libtovo-alloc-probe.so
//     build/release/tovo --headless --autoplay --song neon-drive --runs 1
//
// The game marks the start and end of each frame of play (see AllocationProbe); every
// malloc, calloc, realloc and aligned allocation of the marking thread in between is
// counted. At exit it prints, to standard error, allocations per frame (median, mean,
// max) for all frames of play and for the drawn ones. It allocates nothing itself.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

constexpr size_t kMaxFrames = 1 << 20;
uint32_t g_counts[kMaxFrames];
uint8_t g_drawn[kMaxFrames];
size_t g_frames = 0;
uint64_t g_bytes = 0;

std::atomic<bool> g_open{false};
pthread_t g_thread;
uint32_t g_current = 0;

inline void Count(size_t n) {
  if (g_open.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_thread)) {
    ++g_current;
    g_bytes += n;
  }
}

struct Stats {
  size_t frames = 0;
  uint64_t total = 0;
  uint32_t median = 0, max = 0;
};

// Median by counting: per-frame numbers are small, so a histogram of the first 4096
// values (and the rest lumped at the top) needs no sorting and no memory.
Stats Summarise(bool drawnOnly) {
  static uint32_t histogram[4097];
  std::fill(std::begin(histogram), std::end(histogram), 0);
  Stats s;
  for (size_t i = 0; i < g_frames; ++i) {
    if (drawnOnly && !g_drawn[i]) continue;
    ++s.frames;
    s.total += g_counts[i];
    s.max = std::max(s.max, g_counts[i]);
    ++histogram[std::min<uint32_t>(g_counts[i], 4096)];
  }
  size_t seen = 0;
  for (uint32_t v = 0; v <= 4096; ++v) {
    seen += histogram[v];
    if (seen * 2 > s.frames) {
      s.median = v;
      break;
    }
  }
  return s;
}

__attribute__((destructor)) void Report() {
  const Stats all = Summarise(false), drawn = Summarise(true);
  std::fprintf(stderr,
               "alloc-probe: %zu frames of play: allocations per frame median %u, mean %.3f, max %u "
               "(%.0f bytes a frame); %zu drawn frames: median %u, mean %.3f, max %u\n",
               all.frames, all.median, all.frames ? static_cast<double>(all.total) / all.frames : 0.0, all.max,
               all.frames ? static_cast<double>(g_bytes) / all.frames : 0.0, drawn.frames, drawn.median,
               drawn.frames ? static_cast<double>(drawn.total) / drawn.frames : 0.0, drawn.max);
  size_t allocating = 0;
  for (size_t i = 0; i < g_frames; ++i) allocating += g_counts[i] > 0;
  std::fprintf(stderr, "alloc-probe: %zu frames allocated; the first of them (frame of play: allocations):", allocating);
  for (size_t i = 0, shown = 0; i < g_frames && shown < 24; ++i) {
    if (g_counts[i] == 0) continue;
    std::fprintf(stderr, " %zu:%u", i, g_counts[i]);
    ++shown;
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void tovo_alloc_probe_begin() {
  g_thread = pthread_self();
  g_current = 0;
  g_open.store(true, std::memory_order_relaxed);
}

__attribute__((visibility("default"))) void tovo_alloc_probe_end(int counted, int drawn) {
  g_open.store(false, std::memory_order_relaxed);
  if (!counted || g_frames >= kMaxFrames) return;
  g_counts[g_frames] = g_current;
  g_drawn[g_frames] = drawn ? 1 : 0;
  ++g_frames;
}

void* malloc(size_t n) {
  Count(n);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  Count(n * size);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  Count(n);
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t align, size_t n) {
  Count(n);
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  Count(n);
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  Count(n);
  *out = __libc_memalign(align, n);
  return *out ? 0 : 12;  // ENOMEM
}

}  // extern "C"
