#pragma once

#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "ui/UIState.h"

namespace tovo {

// The interstitial pacing that comes with the advert service: at creation it tells the
// service to hold advert outcomes while a run is in progress and which screen no advert
// may cover, and on its first frame it subscribes to UIManager::UIStateChanged (after the
// game controller, created before it). Each game over is logged, told to the service and
// counts one game; once gamesPerInterstitial games are counted and an interstitial is
// ready, one is shown after showInterstitialDelay seconds and counting starts again; it
// never covers the continue offer (offerOpen) or another advert, and waits until they are
// over. The service's own rules (no advert after a continue or a finished song, gaps in
// time) may still drop it then.
class InterstitialPacing : public engine::Behaviour {
 public:
  bool showInterstitialAd = true;
  int gamesPerInterstitial = 1;
  float showInterstitialDelay = 2.0f;
  // True while the game-over screen offers its continue (the scene wires it).
  std::function<bool()> offerOpen;
  // True while the daily reward is up or about to come up (the scene wires it).
  std::function<bool()> dailyRewardUp;

  // Games over counted since the last interstitial, for the whole process.
  static int gameCount;

  void UIManager_UIStateChanged(UIState state, UIState old);
  void PlayerManager_OnPlayerDead(bool isCompleted);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool MustWait() const;
  engine::Coroutine ShowWhenFree();

  bool runCompleted_ = false;
};

}  // namespace tovo
