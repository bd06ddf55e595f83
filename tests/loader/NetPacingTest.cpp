#include "platform/net/NetPacing.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/net/HttpRequest.h"
#include "support/LoopbackServer.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOfPacedFrames(int frames, double frameSeconds) {
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) engine::NetPacing::PaceFrame(frameSeconds);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Virtual time must not run ahead of real time while an answer is on its way, and must
// not be held back when nothing is.
TEST(NetPacingTest, HoldsFramesOnlyWhileARequestIsPending) {
  ASSERT_EQ(engine::HttpRequest::PendingCount(), 0);
  EXPECT_LT(SecondsOfPacedFrames(20, 10.0), 5.0) << "nothing pending: no frame is held";

  testsupport::LoopbackServer server;
  auto request = engine::HttpRequest::Get(server.url("/stall"));
  ASSERT_EQ(engine::HttpRequest::PendingCount(), 1);
  EXPECT_GE(SecondsOfPacedFrames(6, 0.02), 0.1) << "the first frame starts the count, five are held";

  request.reset();
  EXPECT_LT(SecondsOfPacedFrames(20, 10.0), 5.0);
}

}  // namespace
