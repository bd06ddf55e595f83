#pragma once

#include <cstdint>

#include "platform/ads/InterstitialRules.h"

namespace engine {

// How the advert service behaves. The house-advert values only matter to the house
// provider; the test provider ignores them.
struct AdSettings {
  // --no-ads: every readiness question answers false and nothing is shown.
  bool disabled = false;
  // How often finished adverts are looked for, in real seconds.
  double lookIntervalSeconds = 2.0;
  // House inventory: each load takes this long, then finds an advert with this chance.
  double loadDelaySeconds = 3.0;
  double fillRate = 1.0;
  // A rewarded house advert runs this long; closing it earlier forfeits the reward.
  double countdownSeconds = 5.0;
  // An interstitial's close button appears after this long.
  double interstitialCloseDelaySeconds = 2.0;
  // How far apart interstitials keep from other adverts (InterstitialRules.h).
  InterstitialGaps interstitialGaps;
  // Seed of the house inventory's own random stream (gameplay's stream stays untouched).
  uint64_t seed = 0x70766f5eedULL;
};

}  // namespace engine
