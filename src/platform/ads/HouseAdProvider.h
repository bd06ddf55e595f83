#pragma once

#include <cstdint>
#include <random>

#include "platform/ads/AdProvider.h"
#include "platform/ads/AdSettings.h"

namespace engine {

// The game's own adverts, for a desktop game that has no advert network. Each kind of
// advert "loads" for loadDelaySeconds and then is in stock with the chance fillRate (a
// miss loads again). A rewarded advert runs countdownSeconds and then closes as watched;
// closing it earlier forfeits the reward. An interstitial stays until it is closed, and
// its close button appears after interstitialCloseDelaySeconds. HouseAdOverlay draws
// whatever is showing and forwards the player's close.
class HouseAdProvider : public AdProvider {
 public:
  enum class Showing { None, Rewarded, Interstitial };

  static constexpr const char* kNetwork = "house";
  static constexpr const char* kRewardedLocation = "rewarded";

  explicit HouseAdProvider(const AdSettings& settings);

  bool IsRewardedReady() const override;
  bool ShowRewarded(RewardedDone done) override;
  bool IsInterstitialReady() const override;
  bool ShowInterstitial() override;
  bool IsShowing() const override { return showing_ != Showing::None; }
  bool TryClose() override;
  void Update(double unscaledDeltaSeconds) override;

  // --- for the overlay ---
  Showing showing() const { return showing_; }
  bool CloseVisible() const;
  // Whole seconds left on a rewarded advert's countdown, rounded up.
  int SecondsLeft() const;
  double ShownSeconds() const { return shownFor_; }
  const AdSettings& settings() const { return settings_; }
  // Which of the house creatives is up; changes with every advert shown.
  int creative() const { return creative_; }
  // The player closed the advert. Ignored while the close button is hidden.
  void Close();

 private:
  struct Stock {
    bool ready = false;
    double loading = 0;
  };
  void Load(Stock& stock, double dt);

  AdSettings settings_;
  std::mt19937_64 random_;
  Stock rewarded_, interstitial_;
  Showing showing_ = Showing::None;
  double shownFor_ = 0;
  int creative_ = 0;
  RewardedDone done_;
};

}  // namespace engine
