/*
 * Ends rewarded adverts on a test's command rather than by time, with the stored done_ callback
 * doubling as the mark that one is up until Finish takes it out and calls it.
 */
#include "platform/ads/ScriptedAdProvider.h"

#include <utility>

namespace engine {

bool ScriptedAdProvider::ShowRewarded(RewardedDone done) {
  // The ready flags are not consulted here; only failNextShow or a rewarded advert still up
  // refuses.
  if (failNextShow || IsRewardedShowing()) {
    failNextShow = false;
    ++failedShows;
    return false;
  }
  ++rewardedShows;
  done_ = std::move(done);
  // In this case the callback runs before ShowRewarded has returned true.
  if (autoOutcome) Finish(*autoOutcome);
  return true;
}

bool ScriptedAdProvider::ShowInterstitial() {
  if (failNextShow) {
    failNextShow = false;
    ++failedShows;
    return false;
  }
  ++interstitialShows;
  interstitialUp_ = interstitialStays;
  return true;
}

bool ScriptedAdProvider::TryClose() {
  if (interstitialUp_) {
    interstitialUp_ = false;
    return true;
  }
  if (!done_) return false;
  Close();
  return true;
}

void ScriptedAdProvider::Complete() { Finish(RewardedOutcome::Completed); }

void ScriptedAdProvider::Close() { Finish(RewardedOutcome::Closed); }

void ScriptedAdProvider::Finish(RewardedOutcome outcome) {
  if (!done_) return;
  RewardedDone done = std::move(done_);
  done_ = nullptr;
  done(RewardedResult{outcome, network, location});
}

}  // namespace engine
