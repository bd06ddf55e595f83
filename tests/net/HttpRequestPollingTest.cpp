#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "net/NetTestSupport.h"
#include "platform/net/HttpRequest.h"
#include "support/LoopbackServer.h"

// Counts this thread's heap allocations, so the test sees the polling path alone and not
// the HTTP worker or the server.
namespace {
thread_local long allocations = 0;
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using engine::HttpRequest;

// The game reads every request once per frame; that must never touch the heap.
TEST(HttpRequestPollingTest, ReadingStateAllocatesNothing) {
  testsupport::LoopbackServer server;
  server.SetStallBytes(10000);
  server.SetFile("/dravel.json", "{}", "application/json");
  auto running = HttpRequest::Get(server.url("/stall-half"));
  ASSERT_TRUE(nettest::WaitUntil([&] { return running->downloadedBytes() > 0; }));
  auto succeeded = nettest::Fetch(server.url("/dravel.json"));
  auto failed = nettest::Fetch(server.url("/status/404"));

  const long before = allocations;
  float sum = 0;
  for (int frame = 0; frame < 100; ++frame) {
    for (HttpRequest* request : {running.get(), succeeded.get(), failed.get()}) {
      sum += request->isDone() + request->progress() + request->tooLarge() + request->responseCode();
      sum += static_cast<float>(request->downloadedBytes() + request->bytes().size() + request->error().size());
    }
    sum += static_cast<float>(HttpRequest::PendingCount());
  }
  EXPECT_EQ(allocations, before);
  EXPECT_GT(sum, 0.0f);
}

}  // namespace
