#pragma once

#include <optional>
#include <string>

#include "platform/ads/AdProvider.h"

namespace engine {

// Adverts whose every answer a test decides: readiness, a failure to show, and how a
// shown rewarded advert ends (at once through autoOutcome, or later by Complete/Close).
class ScriptedAdProvider : public AdProvider {
 public:
  bool rewardedReady = true;
  bool interstitialReady = true;
  // The next show of either kind fails (and the flag clears).
  bool failNextShow = false;
  // When set, a shown rewarded advert ends this way inside the show call.
  std::optional<RewardedOutcome> autoOutcome;
  std::string network = "scripted";
  std::string location = "test";

  int rewardedShows = 0;
  int interstitialShows = 0;
  int failedShows = 0;

  bool IsRewardedReady() const override { return rewardedReady; }
  bool ShowRewarded(RewardedDone done) override;
  bool IsInterstitialReady() const override { return interstitialReady; }
  bool ShowInterstitial() override;

  // A shown interstitial stays up until CloseInterstitial when this is set; otherwise
  // it is gone as soon as it was shown.
  bool interstitialStays = false;

  bool IsShowing() const override { return static_cast<bool>(done_) || interstitialUp_; }
  bool IsRewardedShowing() const { return static_cast<bool>(done_); }
  bool IsInterstitialShowing() const { return interstitialUp_; }
  // End the rewarded advert that is up; no effect when none is.
  void Complete();
  void Close();
  void CloseInterstitial() { interstitialUp_ = false; }
  // The back key: the interstitial goes, a rewarded advert closes early.
  bool TryClose() override;

 private:
  void Finish(RewardedOutcome outcome);
  RewardedDone done_;
  bool interstitialUp_ = false;
};

}  // namespace engine
