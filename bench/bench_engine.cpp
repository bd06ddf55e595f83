// One frame of the engine with 1,000 running tweens and 1,000 waiting step sequences,
// and the heap allocations such a frame makes once running (a counting allocator).
#include <benchmark/benchmark.h>

// The counting allocator below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

class Host : public Behaviour {};

Coroutine WaitLong() {
  for (;;) co_await WaitForSeconds(1000.0);
}

struct Loaded {
  Engine engine{std::make_unique<VirtualClock>(1.0 / 60.0)};
  std::vector<float> values = std::vector<float>(1000, 0.0f);
  Loaded() {
    Host* host = engine.scene().Create("host")->AddComponent<Host>();
    for (int i = 0; i < 1000; ++i) {
      float* v = &values[static_cast<size_t>(i)];
      engine.tweens()
          .To([v] { return *v; }, [v](float x) { *v = x; }, 100.0f, 10.0f)
          .SetLoops(-1, LoopType::Yoyo);
      host->StartCoroutine(WaitLong());
    }
    engine.RunFrames(5);
  }
};

void BM_FrameWith1000TweensAnd1000Sequences(benchmark::State& state) {
  Loaded world;
  long before = g_allocations.load();
  int64_t frames = 0;
  for (auto _ : state) {
    world.engine.Tick();
    ++frames;
  }
  long allocations = g_allocations.load() - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameWith1000TweensAnd1000Sequences)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The reference: an empty engine frame, measured in the same run.
void BM_EmptyFrame(benchmark::State& state) {
  Engine engine{std::make_unique<VirtualClock>(1.0 / 60.0)};
  for (auto _ : state) engine.Tick();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
