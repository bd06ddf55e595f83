// A body whose length the server does not say waits in a file, not in memory: one that
// never ends is refused at the same limit as one that says its length, with little
// memory, and one that ends comes through whole. Nothing is left in the folder.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "MemoryUse.h"
#include "TempFolder.h"
#include "platform/net/HttpRequest.h"
#include "support/LoopbackServer.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using Fault = FaultServer::Fault;
constexpr int64_t kMiB = 1024 * 1024;

class NoLengthBody : public ::testing::Test {
 protected:
  void SetUp() override { engine::HttpRequest::SetSpoolFolder(folder.path().string()); }
  void TearDown() override { engine::HttpRequest::SetSpoolFolder(""); }

  // Polls the request to its end, keeping the most heap seen above where it began.
  std::shared_ptr<engine::HttpRequest> Fetch(const std::string& url, int64_t& peakGrowth) {
    const int64_t base = MemoryUse::LiveHeap();
    peakGrowth = 0;
    auto request = engine::HttpRequest::Get(url);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!request->isDone() && std::chrono::steady_clock::now() < until) {
      peakGrowth = std::max(peakGrowth, MemoryUse::LiveHeap() - base);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return request;
  }

  TempFolder folder{"no-length"};
  FaultServer server;
};

TEST_F(NoLengthBody, AnEndlessBodyIsRefusedAtTheLimitWithoutItsBytesInMemory) {
  // Chunks for as long as the client reads (2 GB claimed, none said).
  server.Route("/endless", Fault::EndlessChunked, "", "audio/mpeg", int64_t{2048} * kMiB);
  int64_t peak = 0;
  auto request = Fetch(server.url("/endless"), peak);
  ASSERT_TRUE(request->isDone());
  EXPECT_TRUE(request->tooLarge()) << request->error();
  EXPECT_LE(request->downloadedBytes(), engine::HttpRequest::MaxBodyBytes());
  EXPECT_GT(request->downloadedBytes(), engine::HttpRequest::MaxBodyBytes() - 4 * kMiB);
  EXPECT_TRUE(request->bytes().empty());
  EXPECT_LT(peak, 80 * kMiB) << "the body waited in memory";
  std::printf("no-length body refused at %lld bytes; heap grew by at most %.1f MiB\n",
              static_cast<long long>(request->downloadedBytes()), static_cast<double>(peak) / kMiB);
  EXPECT_TRUE(fs::is_empty(folder.path())) << "a temporary file was left behind";
}

TEST_F(NoLengthBody, OneThatEndsComesThroughWhole) {
  const std::string body = testsupport::LoopbackServer::PatternBytes(3 * kMiB + 17);
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {{"closed at its end", Fault::CloseDelimited}, {"in chunks", Fault::PacedChunked}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route("/song", c.fault, body, "audio/mpeg", 200);
    int64_t peak = 0;
    auto request = Fetch(server.url("/song"), peak);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->text(), body);
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
}

// A folder that cannot take the body fails the request with a reason; nothing is kept.
TEST_F(NoLengthBody, AFolderThatCannotKeepItFailsTheRequest) {
  engine::HttpRequest::SetSpoolFolder((folder.path() / "missing").string());
  server.Route("/song", Fault::CloseDelimited, "some bytes", "audio/mpeg");
  int64_t peak = 0;
  auto request = Fetch(server.url("/song"), peak);
  ASSERT_TRUE(request->isDone());
  EXPECT_NE(request->error(), "");
  EXPECT_TRUE(request->bytes().empty());
}

}  // namespace
}  // namespace hardening
