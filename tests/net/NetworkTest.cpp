/*
 * Checks that the machine counts as connected, that forcing offline overrides this, and that
 * clearing the static switch restores it.
 */
#include "platform/net/Network.h"

#include <gtest/gtest.h>

namespace {

using engine::Network;

TEST(NetworkTest, LoopbackCountsAsConnectedUnlessForcedOffline) {
  EXPECT_TRUE(Network::IsConnected());

  Network::SetForcedOffline(true);
  EXPECT_TRUE(Network::IsForcedOffline());
  EXPECT_FALSE(Network::IsConnected());

  Network::SetForcedOffline(false);
  EXPECT_TRUE(Network::IsConnected());
}

}  // namespace
