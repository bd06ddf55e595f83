/*
 * Exercises HTTP requests whose owner, worker or server goes away before the transfer ends.
 * Requests are shared pointers, and releasing the last one drops the request from a process-wide
 * pending count, which the tests use as their measure. The local server provides answers that
 * stall, trickle or never end, so each test can act in the middle of a transfer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/NetTestSupport.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "support/LoopbackServer.h"

namespace {

using engine::HttpRequest;
using nettest::WaitUntil;

class HttpRequestLifetimeTest : public ::testing::Test {
 protected:
  testsupport::LoopbackServer server;
};

TEST_F(HttpRequestLifetimeTest, PendingCountFollowsUnfinishedRequests) {
  // The count covers the whole process, so the checks compare against this starting value and not
  // against zero.
  const int before = HttpRequest::PendingCount();
  server.SetFile("/dravel.json", "{}", "application/json");
  auto stalled = HttpRequest::Get(server.url("/stall"));
  auto quick = HttpRequest::Get(server.url("/dravel.json"));
  // The quick request may already have finished, so only the stalled one is certain to be counted
  // here.
  EXPECT_GE(HttpRequest::PendingCount(), before + 1);

  ASSERT_TRUE(nettest::WaitDone(quick));
  EXPECT_EQ(HttpRequest::PendingCount(), before + 1) << "only the stalled request is left";

  stalled.reset();
  EXPECT_EQ(HttpRequest::PendingCount(), before) << "a released request no longer counts";
}

TEST_F(HttpRequestLifetimeTest, DroppingRequestsMidTransferIsSafe) {
  const int before = HttpRequest::PendingCount();
  // The half-way stall sends half of this, which is the 2000 bytes waited for below.
  server.SetStallBytes(4000);
  server.SetSlowBody(50000, 1000, 5);
  // A host label may have at most 63 characters, so this one of 64 can never resolve. It gives a
  // failing look-up beside the reserved "invalid" domain.
  const std::string longLabel(64, 'a');
  const std::vector<std::string> urls = {
      server.url("/stall"),
      server.url("/stall-half"),
      server.url("/slow"),
      server.url("/endless"),
      "http://tovo-content.invalid/s01.mp3",
      "http://" + longLabel + ".example.com/s01.mp3",
  };
  for (int round = 0; round < 4; ++round) {
    // Dropped at once: most have not even reached the worker.
    for (const std::string& url : urls) HttpRequest::Get(url);

    // Dropped while the body is arriving or stalled.
    auto half = HttpRequest::Get(server.url("/stall-half"));
    auto slow = HttpRequest::Get(server.url("/slow"));
    // Waiting for bytes from both makes sure that the drops below hit transfers already under way.
    ASSERT_TRUE(WaitUntil([&] { return half->downloadedBytes() == 2000 && slow->downloadedBytes() > 0; }));
    half.reset();
    slow.reset();
  }
  EXPECT_EQ(HttpRequest::PendingCount(), before);

  // The worker is still healthy.
  server.SetFile("/dravel.json", "{}", "application/json");
  auto after = nettest::Fetch(server.url("/dravel.json"));
  EXPECT_EQ(after->error(), "");
  EXPECT_EQ(after->text(), "{}");
}

TEST_F(HttpRequestLifetimeTest, ShutdownEndsRunningTransfersAndTheNextRequestRestarts) {
  auto stalled = HttpRequest::Get(server.url("/stall"));
  // Once the server has counted the request, the shutdown is certain to meet a transfer that has
  // reached it.
  ASSERT_TRUE(WaitUntil([&] { return server.requestCount("/stall") == 1; }));

  engine::HttpClient::Instance().Shutdown();
  // There is no waiting here: a running request must already be finished, with an error, when
  // Shutdown returns.
  ASSERT_TRUE(stalled->isDone());
  EXPECT_NE(stalled->error(), "");
  EXPECT_EQ(stalled->progress(), 1.0f);

  server.SetFile("/dravel.json", "{}", "application/json");
  auto again = nettest::Fetch(server.url("/dravel.json"));
  EXPECT_EQ(again->error(), "");
  EXPECT_EQ(again->text(), "{}");
}

TEST_F(HttpRequestLifetimeTest, RequestOutlivesItsServer) {
  auto stalled = HttpRequest::Get(server.url("/stall-half"));
  ASSERT_TRUE(WaitUntil([&] { return stalled->downloadedBytes() > 0; }));
  server.stop();
  ASSERT_TRUE(nettest::WaitDone(stalled));
  // The announced length was not reached, so this is an error, and the half that did arrive is not
  // handed out.
  EXPECT_EQ(stalled->error(), "Transferred a partial file");
  EXPECT_TRUE(stalled->bytes().empty());
}

}  // namespace
