/*
 * Runs house adverts purely on the time passed to Update. While none is up, Update loads the two
 * stocks; a show call empties its stock and restarts the shown clock, and from then on Update
 * advances only that clock. Every ending, by countdown, button or back key, goes through Close,
 * which compares the clock with the countdown to settle a rewarded outcome and reports it once.
 */
#include "platform/ads/HouseAdProvider.h"

#include <cmath>
#include <utility>

#include "platform/engine/Log.h"

namespace engine {

HouseAdProvider::HouseAdProvider(const AdSettings& settings) : settings_(settings), random_(settings.seed) {}

bool HouseAdProvider::IsRewardedReady() const { return rewarded_.ready && showing_ == Showing::None; }

bool HouseAdProvider::IsInterstitialReady() const { return interstitial_.ready && showing_ == Showing::None; }

bool HouseAdProvider::ShowRewarded(RewardedDone done) {
  if (!IsRewardedReady()) return false;
  rewarded_ = {};
  showing_ = Showing::Rewarded;
  shownFor_ = 0;
  ++creative_;
  done_ = std::move(done);
  Log::Write("House advert: rewarded advert shown");
  return true;
}

bool HouseAdProvider::ShowInterstitial() {
  if (!IsInterstitialReady()) return false;
  interstitial_ = {};
  showing_ = Showing::Interstitial;
  shownFor_ = 0;
  ++creative_;
  Log::Write("House advert: interstitial shown");
  return true;
}

// With a 3 s delay and 0.5 s frames the sixth call rolls; a miss starts again from zero. The roll
// lies in [0, 1), so a fill rate of 1 always succeeds and 0 never does.
void HouseAdProvider::Load(Stock& stock, double dt) {
  if (stock.ready) return;
  stock.loading += dt;
  if (stock.loading < settings_.loadDelaySeconds) return;
  stock.loading = 0;
  std::uniform_real_distribution<double> roll(0.0, 1.0);
  stock.ready = roll(random_) < settings_.fillRate;
}

void HouseAdProvider::Update(double dt) {
  // Nothing new loads while an advert is up, as the next one is fetched after it closes.
  if (showing_ == Showing::None) {
    Load(rewarded_, dt);
    Load(interstitial_, dt);
    return;
  }
  shownFor_ += dt;
  if (showing_ == Showing::Rewarded && shownFor_ >= settings_.countdownSeconds) Close();
}

bool HouseAdProvider::TryClose() {
  if (!CloseVisible()) return false;
  Close();
  return true;
}

bool HouseAdProvider::CloseVisible() const {
  switch (showing_) {
    case Showing::Rewarded: return true;
    case Showing::Interstitial: return shownFor_ >= settings_.interstitialCloseDelaySeconds;
    case Showing::None: return false;
  }
  return false;
}

int HouseAdProvider::SecondsLeft() const {
  if (showing_ != Showing::Rewarded) return 0;
  double left = settings_.countdownSeconds - shownFor_;
  // 1.8 s left shows 2. Subtracting 1e-9 keeps rounding noise just above 3 from showing 4.
  return left > 0 ? static_cast<int>(std::ceil(left - 1e-9)) : 0;
}

void HouseAdProvider::Close() {
  if (!CloseVisible()) return;
  const Showing was = showing_;
  // Cleared before the callback runs, so a second Close is ignored and the callback finds no
  // advert up.
  showing_ = Showing::None;
  if (was != Showing::Rewarded) return;
  RewardedResult result;
  // With a 5 s countdown, 4.9 s gives Closed and 5 s gives Completed, whoever asked for the close.
  result.outcome = shownFor_ >= settings_.countdownSeconds ? RewardedOutcome::Completed : RewardedOutcome::Closed;
  result.network = kNetwork;
  result.location = kRewardedLocation;
  Log::Format("House advert: rewarded advert {}", result.outcome == RewardedOutcome::Completed ? "watched" : "closed early");
  // Taken out first: the callback may start another advert.
  RewardedDone done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(result));
}

}  // namespace engine
