#pragma once

#include <functional>
#include <string>

namespace engine {

enum class RewardedOutcome { Completed, Closed };

// How one shown rewarded advert ended, with the identifiers the events carry.
struct RewardedResult {
  RewardedOutcome outcome = RewardedOutcome::Closed;
  std::string network;
  std::string location;
};

// Where adverts come from: the house adverts in the game, a scripted source in tests.
// Called on the main thread only.
class AdProvider {
 public:
  using RewardedDone = std::function<void(RewardedResult)>;

  virtual ~AdProvider() = default;

  virtual bool IsRewardedReady() const = 0;
  // Starts a rewarded advert and returns at once. False when it could not be shown;
  // then `done` is never called. Otherwise `done` is called exactly once, when it closes.
  virtual bool ShowRewarded(RewardedDone done) = 0;
  virtual bool IsInterstitialReady() const = 0;
  // Starts an interstitial; false when it could not be shown.
  virtual bool ShowInterstitial() = 0;
  // An advert of either kind is up now.
  virtual bool IsShowing() const { return false; }
  // The player asks to close the advert that is up (the back key), as its close button
  // would. False when none is up or it cannot be closed yet.
  virtual bool TryClose() { return false; }
  // Once per frame, with real seconds.
  virtual void Update(double unscaledDeltaSeconds) { (void)unscaledDeltaSeconds; }
};

}  // namespace engine
