/*
 * Drives one song through loading, play and game over, and around again if asked. Begin starts
 * Prepare, which builds the level and moves the UI to PREPLAY. From there the session reacts to
 * events: PLAY stamps the start time, a death stores the result, and GAMEOVER starts
 * AfterGameOver, which reports and then either quits or calls Prepare again. Start must have run
 * before Begin, or these events are missed.
 */
#include "PlaySession.h"

#include <cstdio>

#include "gameplay/GameCore.h"
#include "gameplay/LandingProbe.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"

namespace tovo {

void PlaySession::Start() {
  UIManager::UIStateChanged.Subscribe(this, &PlaySession::OnStateChanged);
  PlayerManager::OnPlayerDead.Subscribe(this, &PlaySession::OnDead);
}

// The events are static and can outlive this object, so both subscriptions made in Start are
// undone here.
void PlaySession::OnDestroy() {
  UIManager::UIStateChanged.Unsubscribe(this, &PlaySession::OnStateChanged);
  PlayerManager::OnPlayerDead.Unsubscribe(this, &PlaySession::OnDead);
}

void PlaySession::Begin() {
  UIManager::SetCurrentSong(song);
  UIManager::SetState(UIState::LOADINGGAME);
  StartCoroutine(Prepare(true));
}

engine::Coroutine PlaySession::Prepare(bool isFirstPlay) {
  bool ready = false;
  // The callback writes to a local by reference; that holds because the coroutine's frame keeps
  // ready alive while it waits.
  co_await GameCore::InitGame(isFirstPlay, song, [&ready](bool ok) { ready = ok; });
  if (!ready) {
    std::fprintf(stderr, "tovo-play: the song cannot be played (no level could be built from it)\n");
    failed = true;
    engine::Engine::Current().RequestQuit();
    co_return;
  }
  if (isFirstPlay) {
    std::printf("level: %zu tiles in %d loops\n", GameCore::AllBeats().size(), GameCore::instance->loopLevel);
    std::fflush(stdout);
  }
  over = false;
  UIManager::SetState(UIState::PREPLAY);
}

void PlaySession::OnDead(bool isCompleted) { completed = isCompleted; }

void PlaySession::OnStateChanged(UIState s, UIState /*o*/) {
  if (s == UIState::PLAY) playStartedAt = engine::Time::timeAsDouble();
  if (s != UIState::GAMEOVER) return;
  if (SpectrumHelper::instance) SpectrumHelper::instance->StopMusic();
  StartCoroutine(AfterGameOver());
}

void PlaySession::Report() const {
  // Without a probe the count comes from the game's own rebornIndex.
  const int landings = probe ? static_cast<int>(probe->landings.size()) : GameCore::rebornIndex;
  std::printf("landings: %d\nscore: %d\ncompleted: %s\nstars: %d\n", landings, UIManager::GetScore(),
              completed ? "true" : "false", song ? song->star : 0);
  if (probe) {
    LandingProbe::Sync sync = probe->Summarize();
    std::printf("beat sync: %d landings, music vs beat mean %.3f ms, max %.3f ms (spotted late by mean %.1f ms, "
                "max %.1f ms)\n",
                sync.count, sync.meanMs, sync.maxMs, sync.meanLateMs, sync.maxLateMs);
  }
  std::fflush(stdout);
}

engine::Coroutine PlaySession::AfterGameOver() {
  // The last landing's point arrives 0.2 s after it.
  co_await engine::WaitForSeconds(0.5);
  over = true;
  Report();
  // Either flag is enough to end the program after the report.
  if (quitWhenOver || !playAgain) {
    engine::Engine::Current().RequestQuit();
    co_return;
  }
  co_await engine::WaitForSeconds(1.0);
  if (UIManager::instance && UIManager::instance->uiGameMenu) UIManager::instance->uiGameMenu->SetScore(true);
  // Cleared only after Report has read the landings, so the next run's figures start from nothing.
  if (probe) probe->Clear();
  UIManager::SetState(UIState::RESTART);
  co_await engine::WaitForSeconds(1.0);
  UIManager::SetState(UIState::LOADINGGAME);
  co_await Prepare(false);
}

}  // namespace tovo
