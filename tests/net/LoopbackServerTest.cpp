/*
 * Tests the local HTTP server that the other network tests rely on, using the real request class
 * as its client. It covers the request counters, the built-in routes and the release of stalled
 * answers, both when the server stops and when a client leaves.
 */
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/NetTestSupport.h"
#include "platform/net/HttpRequest.h"

namespace {

using engine::HttpRequest;
using nettest::Fetch;

TEST(LoopbackServerTest, CountsRequestsPerPathWithoutTheQuery) {
  testsupport::LoopbackServer server;
  server.SetFile("/dravel.json", "{}", "application/json");
  server.SetRedirect("/catalog", "/dravel.json");
  // The query is dropped before counting, so this adds to the same path as the next fetch. The
  // redirect from "/catalog" adds a third, which makes 3 + 1 + 1 = 5 requests in all.
  Fetch(server.url("/dravel.json?v=1"));
  Fetch(server.url("/dravel.json"));
  Fetch(server.url("/catalog"));
  Fetch(server.url("/missing"));

  EXPECT_EQ(server.requestCount("/dravel.json"), 3);
  EXPECT_EQ(server.requestCount("/catalog"), 1);
  EXPECT_EQ(server.requestCount("/missing"), 1);
  EXPECT_EQ(server.requestCount("/never"), 0);
  EXPECT_EQ(server.totalRequests(), 5);
}

TEST(LoopbackServerTest, ServesItsFixedRoutes) {
  testsupport::LoopbackServer server;
  auto page = Fetch(server.url("/page.html"));
  EXPECT_NE(page->text().find("<html>"), std::string::npos);

  server.SetSlowBody(3000, 700, 1);
  EXPECT_EQ(Fetch(server.url("/slow"))->text(), testsupport::LoopbackServer::PatternBytes(3000));
  // The pattern repeats the alphabet: positions 24 and 25 are "y" and "z", and 26 starts again at
  // "a".
  EXPECT_EQ(testsupport::LoopbackServer::PatternBytes(28).substr(24), "yzab");
}

TEST(LoopbackServerTest, StopEndsStalledAnswers) {
  testsupport::LoopbackServer server;
  std::vector<std::shared_ptr<HttpRequest>> stalled;
  for (int i = 0; i < 6; ++i) stalled.push_back(HttpRequest::Get(server.url(i % 2 ? "/stall" : "/stall-half")));
  // All six must have arrived before the stop; otherwise it could end requests that were never
  // being answered.
  ASSERT_TRUE(nettest::WaitUntil([&] { return server.totalRequests() == 6; }));

  server.stop();
  for (const auto& request : stalled) {
    ASSERT_TRUE(nettest::WaitDone(request));
    EXPECT_NE(request->error(), "");
  }
}

TEST(LoopbackServerTest, StalledAnswerEndsWhenItsClientLeaves) {
  testsupport::LoopbackServer server;
  // More than the server has threads: each must be given back when its client goes.
  for (int i = 0; i < 40; ++i) {
    auto request = HttpRequest::Get(server.url(i % 2 ? "/stall" : "/stall-half"));
    // Waits until the server has taken this request. The pointer then goes out of scope and the
    // client leaves a stalled answer behind.
    ASSERT_TRUE(nettest::WaitUntil([&] { return server.totalRequests() == i + 1; }));
  }
  server.SetFile("/dravel.json", "{}", "application/json");
  // A normal fetch succeeds only if a server thread is free again.
  EXPECT_EQ(Fetch(server.url("/dravel.json"))->text(), "{}");
}

}  // namespace
