/*
 * Runs rewarded and interstitial adverts on top of one exchangeable provider, with all state in a
 * single ServiceState. A rewarded show gets a number; when the provider reports its end, Finish
 * queues the outcome, and Look, run from Update at intervals, hands it to the asker and then to
 * the events. Interstitials have no outcome and are instead held back by pacing rules, fed from a
 * clock that Update advances. Without regular Update calls no outcome is delivered and the clock
 * stands still.
 */
#include "platform/ads/AdService.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/ads/HouseAdProvider.h"
#include "platform/engine/Log.h"

namespace engine {

Event<const std::string&, const std::string&> AdService::RewardedAdCompleted =
    Event<const std::string&, const std::string&>::WithEmptyHandler();
Event<> AdService::RewardedAdClosed = Event<>::WithEmptyHandler();

namespace {

// An outcome waiting for delivery. `show` is kept so that Forget and a failed show can find the
// entry.
struct Pending {
  uint64_t show = 0;
  RewardedResult result;
  AdService::RewardedCallback done;
};

struct ServiceState {
  AdSettings settings;
  std::shared_ptr<AdProvider> provider;
  std::function<bool()> hold;
  std::vector<Pending> pending;
  // The batch Look is working through. It is separate from pending so that an outcome added by a
  // callback does not disturb the loop.
  std::vector<Pending> delivering;
  uint64_t lastShow = 0;
  uint64_t showing = 0;  // the show whose outcome is still awaited; 0 = none
  AdService::RewardedCallback showingDone;  // the asker of that show
  double sinceLook = 0;
  // Real seconds of Update calls, and when adverts were last up on that clock.
  double clock = 0;
  // Minus infinity stands for "not yet": clock minus this is plus infinity, which is longer than
  // any finite gap.
  double lastAdvertAt = -std::numeric_limits<double>::infinity();
  double lastInterstitialAt = -std::numeric_limits<double>::infinity();
  bool firstSession = false;
  std::function<bool()> protectedScreen;
  bool continueTaken = false;
  bool songCompleted = false;

  ServiceState() {
    // Look swaps the two vectors, so both get the room; clear() keeps it.
    pending.reserve(8);
    delivering.reserve(8);
  }
};

ServiceState& S() {
  static ServiceState state;
  return state;
}

void ForgetPacing(ServiceState& s) {
  s.clock = 0;
  s.lastAdvertAt = s.lastInterstitialAt = -std::numeric_limits<double>::infinity();
  s.firstSession = false;
  s.protectedScreen = nullptr;
  s.continueTaken = s.songCompleted = false;
}

// Checked only when a new advert is wanted. Disabling does not stop one already up: Update still
// serves the provider and its outcome is still delivered.
bool Usable() { return !S().settings.disabled && S().provider != nullptr; }

// Only the first report of the advert being shown counts; anything else is a provider
// fault and is dropped, so a reward can never be paid twice.
void Finish(uint64_t show, RewardedResult result) {
  ServiceState& s = S();
  if (show != s.showing) {
    Log::Write("AdService: dropped an outcome of an advert that is not showing");
    return;
  }
  s.showing = 0;
  s.pending.push_back({show, std::move(result), std::move(s.showingDone)});
  s.showingDone = nullptr;
}

void Look() {
  ServiceState& s = S();
  if (s.pending.empty()) return;
  // A held look leaves the queue untouched and is used up; the outcomes wait for the next due one.
  if (s.hold && s.hold()) return;
  s.delivering.swap(s.pending);
  for (Pending& p : s.delivering) {
    // Only the asker acts on its own advert; the events are for those who merely watch.
    if (p.done) {
      // Moved to a local first, because the callback may call Forget with its own request, and
      // that would otherwise destroy the function while it runs.
      AdService::RewardedCallback done = std::move(p.done);
      done(p.result);
    }
    if (p.result.outcome == RewardedOutcome::Completed) {
      AdService::RewardedAdCompleted.Raise(p.result.network, p.result.location);
    } else {
      AdService::RewardedAdClosed.Raise();
    }
  }
  s.delivering.clear();
}

}  // namespace

bool AdService::IsRewardedAdReady() {
  return Usable() && S().showing == 0 && S().provider->IsRewardedReady();
}

uint64_t AdService::ShowRewardedAd(RewardedCallback done) {
  if (!IsRewardedAdReady()) {
    Log::Write("AdService: no rewarded advert is ready");
    return 0;
  }
  ServiceState& s = S();
  // Counting up before use makes the first number 1, which leaves 0 free to mean "none".
  const uint64_t show = ++s.lastShow;
  // The number and the callback are stored before the provider is called, since it may report the
  // end from inside ShowRewarded, and Finish would drop a report that does not match.
  s.showing = show;
  s.showingDone = std::move(done);
  s.lastAdvertAt = s.clock;
  // Keep the provider alive through the call even if a handler swaps it out.
  std::shared_ptr<AdProvider> provider = s.provider;
  // The provider receives only the number. The asker's callback stays in the service, where Forget
  // can still remove it.
  const bool shown = provider->ShowRewarded([show](RewardedResult r) { Finish(show, std::move(r)); });
  if (!shown) {
    // After a refusal no outcome may remain, so both places are cleared: the awaited show and an
    // entry Finish may already have queued during the call.
    if (s.showing == show) {
      s.showing = 0;
      s.showingDone = nullptr;
    }
    std::erase_if(s.pending, [show](const Pending& p) { return p.show == show; });
    Log::Write("AdService: rewarded advert failed to show");
    return 0;
  }
  return show;
}

void AdService::Forget(uint64_t request) {
  if (request == 0) return;
  ServiceState& s = S();
  // The request can be awaited, queued or in the batch being delivered, the last when one asker's
  // callback forgets another's request. Only the callback is cleared; the entry stays so that the
  // events are still raised.
  if (s.showing == request) s.showingDone = nullptr;
  for (Pending& p : s.pending) {
    if (p.show == request) p.done = nullptr;
  }
  for (Pending& p : s.delivering) {
    if (p.show == request) p.done = nullptr;
  }
}

bool AdService::IsInterstitialAdReady() {
  return Usable() && S().showing == 0 && InterstitialRefusal() == nullptr && S().provider->IsInterstitialReady();
}

const char* AdService::InterstitialRefusal() {
  ServiceState& s = S();
  InterstitialFacts facts;
  facts.firstSession = s.firstSession;
  facts.protectedScreen = s.protectedScreen && s.protectedScreen();
  facts.sinceAnyAdvert = s.clock - s.lastAdvertAt;
  facts.sinceInterstitial = s.clock - s.lastInterstitialAt;
  facts.continueTaken = s.continueTaken;
  facts.songCompleted = s.songCompleted;
  return engine::InterstitialRefusal(s.settings.interstitialGaps, facts);
}

void AdService::SetFirstSession(bool first) { S().firstSession = first; }

void AdService::SetProtectedScreen(std::function<bool()> isUp) { S().protectedScreen = std::move(isUp); }

void AdService::NoteGameOver(bool songCompleted) {
  // A continue belongs to the latest game over, so NoteContinueTaken has to come after this call;
  // made before it, the note would be lost.
  S().continueTaken = false;
  S().songCompleted = songCompleted;
}

void AdService::NoteContinueTaken() { S().continueTaken = true; }

void AdService::ShowInterstitialAd() {
  if (!IsInterstitialAdReady()) {
    Log::Write("AdService: no interstitial advert is ready");
    return;
  }
  ServiceState& s = S();
  std::shared_ptr<AdProvider> provider = s.provider;
  if (!provider->ShowInterstitial()) {
    Log::Write("AdService: interstitial advert failed to show");
    return;
  }
  // Stamped only after a successful show, so a failed attempt does not start a new gap.
  s.lastAdvertAt = s.lastInterstitialAt = s.clock;
}

void AdService::Configure(const AdSettings& settings) {
  AdSettings copy = settings;
  // Zero, negative and NaN intervals all fail this test and become 2 seconds; Update divides by
  // the interval through fmod, which has no usable result for zero.
  if (!(copy.lookIntervalSeconds > 0)) copy.lookIntervalSeconds = 2.0;
  S().settings = copy;
}

const AdSettings& AdService::Settings() { return S().settings; }

void AdService::SetProvider(std::shared_ptr<AdProvider> provider) {
  ServiceState& s = S();
  // An advert of the old provider can no longer report.
  s.showing = 0;
  s.showingDone = nullptr;
  s.provider = std::move(provider);
}

// The service keeps ownership; the pointer is null without a provider and should not be held
// across SetProvider or Reset.
AdProvider* AdService::Provider() { return S().provider.get(); }

void AdService::UseHouseAdverts() { SetProvider(std::make_shared<HouseAdProvider>(S().settings)); }

void AdService::SetHoldPredicate(std::function<bool()> hold) { S().hold = std::move(hold); }

void AdService::Update(double unscaledDeltaSeconds) {
  ServiceState& s = S();
  // Also turns NaN into 0; once added, it would stay in the clock and in sinceLook.
  if (!(unscaledDeltaSeconds > 0)) unscaledDeltaSeconds = 0;
  // The provider runs first, so an advert that ends in this frame can have its outcome delivered
  // by the look below. The local pointer keeps the provider alive if a callback replaces it.
  if (std::shared_ptr<AdProvider> provider = s.provider) provider->Update(unscaledDeltaSeconds);
  s.clock += unscaledDeltaSeconds;
  // The gaps count from when an advert left the screen, not from when it came up.
  if (IsAdvertShowing()) {
    s.lastAdvertAt = s.clock;
    // An advert that is up while no rewarded outcome is awaited is counted as an interstitial.
    if (s.provider && s.provider->IsShowing() && s.showing == 0) s.lastInterstitialAt = s.clock;
  }
  s.sinceLook += unscaledDeltaSeconds;
  const double interval = s.settings.lookIntervalSeconds;
  // The small margin absorbs rounding: ten steps of 0.1 add up to slightly less than 1.
  if (s.sinceLook + 1e-9 < interval) return;
  // One look per due interval; a long stall does not queue up several.
  s.sinceLook = std::fmod(s.sinceLook + 1e-9, interval);
  Look();
}

bool AdService::IsRewardedAdShowing() { return S().showing != 0; }

bool AdService::CloseShowingAdvert() {
  std::shared_ptr<AdProvider> provider = S().provider;
  return provider && provider->TryClose();
}

bool AdService::IsAdvertShowing() {
  ServiceState& s = S();
  return s.showing != 0 || (s.provider && s.provider->IsShowing());
}

// Outcomes in the batch being delivered no longer count, so a callback does not see its own.
int AdService::PendingOutcomes() { return static_cast<int>(S().pending.size()); }

void AdService::Reset() {
  // lastShow is left as it is, so a report from an advert shown before the reset cannot match a
  // later show.
  ServiceState& s = S();
  s.provider.reset();
  s.hold = nullptr;
  s.pending.clear();
  s.delivering.clear();
  s.showing = 0;
  s.showingDone = nullptr;
  s.sinceLook = 0;
  s.settings = AdSettings{};
  ForgetPacing(s);
  RewardedAdCompleted = Event<const std::string&, const std::string&>::WithEmptyHandler();
  RewardedAdClosed = Event<>::WithEmptyHandler();
}

}  // namespace engine
