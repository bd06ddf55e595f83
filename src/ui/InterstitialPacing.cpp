#include "ui/InterstitialPacing.h"

#include "platform/ads/AdService.h"
#include "platform/engine/Coroutine.h"
#include "ui/UIManager.h"

namespace tovo {

int InterstitialPacing::gameCount = 0;

void InterstitialPacing::Awake() {
  engine::AdService::SetHoldPredicate([] { return UIManager::State() == UIState::PLAY; });
}

// On the first frame, so that it follows the game controller, which also subscribes then.
void InterstitialPacing::Start() {
  UIManager::UIStateChanged.Subscribe(this, &InterstitialPacing::UIManager_UIStateChanged);
}

void InterstitialPacing::OnDestroy() {
  // The scene keeps it for the whole run; a test scene that goes must not leave it behind.
  UIManager::UIStateChanged.Unsubscribe(this, &InterstitialPacing::UIManager_UIStateChanged);
  engine::AdService::SetHoldPredicate(nullptr);
}

bool InterstitialPacing::MustWait() const {
  return (offerOpen && offerOpen()) || engine::AdService::IsAdvertShowing();
}

void InterstitialPacing::UIManager_UIStateChanged(UIState state, UIState /*old*/) {
  if (state != UIState::GAMEOVER || !showInterstitialAd) return;
  ++gameCount;
  if (gameCount < gamesPerInterstitial || !engine::AdService::IsInterstitialAdReady()) return;
  gameCount = 0;
  StartCoroutine(ShowWhenFree());
}

engine::Coroutine InterstitialPacing::ShowWhenFree() {
  if (showInterstitialDelay > 0) co_await engine::WaitForSecondsRealtime(showInterstitialDelay);
  // The continue offer belongs to the player: the advert waits until it is over.
  while (MustWait()) co_await engine::NextFrame();
  if (engine::AdService::IsInterstitialAdReady()) engine::AdService::ShowInterstitialAd();
}

}  // namespace tovo
