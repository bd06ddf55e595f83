#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdProvider.h"
#include "platform/ads/AdSettings.h"
#include "platform/engine/Event.h"

namespace engine {

// The game's advert service: rewarded adverts (watched for a reward) and interstitials.
// Process-wide, static, main thread only.
//
// Every rewarded advert that is shown is followed by exactly one of the two events; one
// that fails to show raises neither. Outcomes are collected when an advert closes and
// handed out at the next look (every lookIntervalSeconds of real time); while the hold
// predicate answers true (the game installs "a run is in progress") they wait for the
// first look after it turns false.
class AdService {
 public:
  // The advert ran to its end; the reward is due.
  static Event<const std::string&, const std::string&> RewardedAdCompleted;  // (network, location)
  // The advert was closed before its end; no reward.
  static Event<> RewardedAdClosed;

  // How one rewarded advert a screen asked for ended; called at the look that hands
  // out its outcome, before the events are raised.
  using RewardedCallback = std::function<void(const RewardedResult&)>;

  static bool IsRewardedAdReady();
  // Shows a rewarded advert whose outcome goes to `done` (and to the events). Returns
  // the request's number, or 0 when nothing could be shown; then `done` is never called.
  static uint64_t ShowRewardedAd(RewardedCallback done = nullptr);
  // The asker is going away: its callback is dropped (the outcome still raises the events).
  static void Forget(uint64_t request);
  // False also while the pacing rules forbid one (InterstitialRules.h): in the first
  // session, over a protected screen, close after another advert, after a continue or a
  // finished song.
  static bool IsInterstitialAdReady();
  static void ShowInterstitialAd();
  // Why no interstitial may show now, by the rules alone; nullptr when one may.
  static const char* InterstitialRefusal();

  // --- what the game tells the rules ---
  static void SetFirstSession(bool first);
  // Answers true while a screen is up that no interstitial may cover.
  static void SetProtectedScreen(std::function<bool()> isUp);
  // A game over: songCompleted when it finished the song. Clears the last continue.
  static void NoteGameOver(bool songCompleted);
  // The player paid for a continue (coins or a watched advert).
  static void NoteContinueTaken();

  // --- set-up ---
  static void Configure(const AdSettings& settings);
  static const AdSettings& Settings();
  static void SetProvider(std::shared_ptr<AdProvider> provider);
  static AdProvider* Provider();
  // Installs the house adverts built from the current settings.
  static void UseHouseAdverts();
  static void SetHoldPredicate(std::function<bool()> hold);

  // Once per frame with real seconds (AdServiceDriver does it in the scene).
  static void Update(double unscaledDeltaSeconds);

  // True from a successful ShowRewardedAd until that advert reports how it ended.
  static bool IsRewardedAdShowing();
  // An advert of either kind covers the screen now.
  static bool IsAdvertShowing();
  // Closes the advert that is up, as its close button would (a rewarded one closed
  // early pays nothing). False when none is up or it cannot be closed yet.
  static bool CloseShowingAdvert();
  // Outcomes collected and not yet handed out.
  static int PendingOutcomes();

  // Back to the state at process start: no provider, no hold, default settings, nothing
  // pending, each event holding only its empty handler. For tests and shutdown.
  static void Reset();
};

}  // namespace engine
