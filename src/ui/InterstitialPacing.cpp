#include "ui/InterstitialPacing.h"

#include "gameplay/PlayerManager.h"
#include "platform/ads/AdService.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Log.h"
#include "ui/UIManager.h"

namespace tovo {

int InterstitialPacing::gameCount = 0;

void InterstitialPacing::Awake() {
  engine::AdService::SetHoldPredicate([] { return UIManager::State() == UIState::PLAY; });
  engine::AdService::SetProtectedScreen([this] { return dailyRewardUp && dailyRewardUp(); });
}

// On the first frame, so that it follows the game controller, which also subscribes then.
void InterstitialPacing::Start() {
  UIManager::UIStateChanged.Subscribe(this, &InterstitialPacing::UIManager_UIStateChanged);
  PlayerManager::OnPlayerDead.Subscribe(this, &InterstitialPacing::PlayerManager_OnPlayerDead);
}

void InterstitialPacing::OnDestroy() {
  // The scene keeps it for the whole run; a test scene that goes must not leave it behind.
  UIManager::UIStateChanged.Unsubscribe(this, &InterstitialPacing::UIManager_UIStateChanged);
  PlayerManager::OnPlayerDead.Unsubscribe(this, &InterstitialPacing::PlayerManager_OnPlayerDead);
  engine::AdService::SetHoldPredicate(nullptr);
  engine::AdService::SetProtectedScreen(nullptr);
}

bool InterstitialPacing::MustWait() const {
  return (offerOpen && offerOpen()) || engine::AdService::IsAdvertShowing();
}

// The ball's death comes just before the change to GAMEOVER and tells whether the song was finished.
void InterstitialPacing::PlayerManager_OnPlayerDead(bool isCompleted) { runCompleted_ = isCompleted; }

void InterstitialPacing::UIManager_UIStateChanged(UIState state, UIState /*old*/) {
  if (state != UIState::GAMEOVER) return;
  auto song = UIManager::CurrentSong();
  engine::Log::Format("Game over: '{}' score {}", song ? song->name : std::string(), UIManager::Score());
  engine::AdService::NoteGameOver(runCompleted_);
  runCompleted_ = false;
  if (!showInterstitialAd) return;
  ++gameCount;
  if (gameCount < gamesPerInterstitial) return;
  if (!engine::AdService::IsInterstitialAdReady()) {
    // A due advert the rules forbid is dropped, not kept for a better moment.
    if (const char* why = engine::AdService::InterstitialRefusal()) {
      gameCount = 0;
      engine::Log::Format("Interstitial skipped: {}", why);
    }
    return;
  }
  gameCount = 0;
  StartCoroutine(ShowWhenFree());
}

engine::Coroutine InterstitialPacing::ShowWhenFree() {
  if (showInterstitialDelay > 0) co_await engine::WaitForSecondsRealtime(showInterstitialDelay);
  // The continue offer belongs to the player: the advert waits until it is over.
  while (MustWait()) co_await engine::NextFrame();
  if (engine::AdService::IsInterstitialAdReady()) {
    engine::AdService::ShowInterstitialAd();
  } else if (const char* why = engine::AdService::InterstitialRefusal()) {
    engine::Log::Format("Interstitial skipped: {}", why);
  }
}

}  // namespace tovo
