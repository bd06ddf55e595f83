/*
 * Checks the facts one by one and returns the first reason that applies, leaving later ones
 * unreported.
 */
#include "platform/ads/InterstitialRules.h"

namespace engine {

const char* InterstitialRefusal(const InterstitialGaps& gaps, const InterstitialFacts& facts) {
  if (facts.firstSession) return "first session";
  if (facts.protectedScreen) return "a screen that stays uncovered is up";
  if (facts.continueTaken) return "the player just paid for a continue";
  if (facts.songCompleted) return "the player just finished a song";
  // Exactly 120 seconds passes the default gap, and the infinite defaults pass every finite one.
  if (facts.sinceAnyAdvert < gaps.afterAnyAdvert) return "an advert was up a short while ago";
  if (facts.sinceInterstitial < gaps.betweenInterstitials) return "an interstitial was up a short while ago";
  return nullptr;
}

}  // namespace engine
