#include "app/RunDirector.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "app/GameScene.h"
#include "gameplay/GameCore.h"
#include "gameplay/MapState.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteManager.h"
#include "native/PickerHelper.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ads/AdService.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/engine/Input.h"
#include "rewards/UIDailyReward.h"
#include "ui/UIBase.h"
#include "ui/UIGameMenu.h"
#include "ui/UIGameOver.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIRateUs.h"
#include "ui/UISettingManager.h"

namespace tovo {

namespace {
double MillisecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

namespace {

// The way back to the menu may open the rate prompt or an interstitial advert over the
// screen; left up, either takes the first touch of the next run. A player closes them,
// the advert once its close button shows.
engine::Coroutine ClearTheWay(UIDailyReward* daily) {
  if (UIRateUs::instance && UIRateUs::instance->isShowing) UIRateUs::instance->Hide();
  // Polls for as long as PREPLAY lasts, because a reward or an advert can come up at any moment
  // before the run starts; leaving the state ends the coroutine.
  while (UIManager::State() == UIState::PREPLAY) {
    // The daily reward opens by itself over everything on a new day; a player claims it.
    if (daily && daily->gameObject()->activeInHierarchy() && daily->currentClaimValid > 0) daily->btnClaim_OnClick();
    if (engine::GameObject* go = engine::Engine::Current().scene().Find("HouseAdOverlay")) {
      if (auto* overlay = go->GetComponent<engine::HouseAdOverlay>()) overlay->CloseBtn_OnClick();
    }
    co_await engine::WaitForSecondsRealtime(0.25);
  }
}

}  // namespace

// Autoplay alone does not count as a reason to install. The options are copied, but the scene is
// kept by pointer, so it must outlive the director.
RunDirector* RunDirector::Install(engine::Engine& engine, GameScene& scene, const AppOptions& options) {
  bool wanted = !options.song.empty() || !options.playFile.empty() || !options.screenshotDir.empty() || options.tour ||
                options.timing;
  if (!wanted) return nullptr;
  auto* d = engine.scene().Create("RunDirector")->AddComponent<RunDirector>();
  d->scene_ = &scene;
  d->options_ = options;
  UIManager::UIStateChanged.Subscribe(d, &RunDirector::UIManager_UIStateChanged);
  PlayerManager::OnPlayerDead.Subscribe(d, &RunDirector::PlayerManager_OnPlayerDead);
  if (!options.screenshotDir.empty()) {
    // The error_code overload keeps a directory that cannot be made from throwing; the game then
    // runs on.
    std::error_code ec;
    std::filesystem::create_directories(options.screenshotDir, ec);
  }
  return d;
}

// Mirrors the two subscriptions made in Install; without it the static events would go on calling
// a destroyed object.
void RunDirector::OnDestroy() {
  UIManager::UIStateChanged.Unsubscribe(this, &RunDirector::UIManager_UIStateChanged);
  PlayerManager::OnPlayerDead.Unsubscribe(this, &RunDirector::PlayerManager_OnPlayerDead);
}

void RunDirector::Start() {}

void RunDirector::Fail(const std::string& message) {
  std::printf("%s\n", engine::Log::Shortened("error: " + message).c_str());
  std::fflush(stdout);
  engine::Log::Write("error: " + message);
  exitCode_ = 1;
  finished_ = true;
}

engine::Coroutine RunDirector::FirstMenuFrame() {
  // The frame in which the menu came is drawn whatever the redraw pacing says, and timed
  // once it has been presented, as the minimal SDL program times its one frame.
  wantFrame_ = true;
  co_await engine::WaitForEndOfFrame();
  std::printf("timing: start_to_menu_frame_ms=%.1f\n", MillisecondsSince(options_.startedAt));
  std::fflush(stdout);
  if (options_.song.empty() && options_.playFile.empty()) finished_ = true;
}

// Without a screenshot directory this ends at once, so a caller awaiting it does not get the delay
// either. The name is taken by value because the coroutine can outlive the caller's string.
engine::Coroutine RunDirector::Screenshot(std::string name, float delay) {
  if (options_.screenshotDir.empty()) co_return;
  co_await engine::WaitForSecondsRealtime(delay);
  // Raised before the end-of-frame wait, so that a headless run sees the request in time to draw
  // the frame that is then saved.
  wantFrame_ = true;
  co_await engine::WaitForEndOfFrame();
  if (auto* r = engine::Renderer::Current()) {
    std::string path = (std::filesystem::path(options_.screenshotDir) / (name + ".png")).string();
    if (r->SaveScreenshot(path)) engine::Log::Write("screenshot: " + path);
  }
}

void RunDirector::UIManager_UIStateChanged(UIState s, UIState o) {
  switch (s) {
    case UIState::IDLE:
      if (o == UIState::LOADINGGAME && (!options_.song.empty() || !options_.playFile.empty())) {
        Fail("the song could not be loaded");
        return;
      }
      if (!sawFirstIdle_) {
        sawFirstIdle_ = true;
        if (options_.timing) {
          std::printf("timing: start_to_idle_ms=%.1f\n", MillisecondsSince(options_.startedAt));
          std::fflush(stdout);
          StartCoroutine(FirstMenuFrame());
        }
        StartCoroutine(Screenshot("menu", 2.0f));
        if (options_.tour) {
          StartCoroutine(Tour());
          return;
        }
      }
      if (runsDone_ < options_.runs && (!options_.song.empty() || !options_.playFile.empty())) {
        StartCoroutine(StartRun());
      }
      break;
    case UIState::PREPLAY: {
      if (options_.autoplay) StartCoroutine(ClearTheWay(scene_->dailyReward));
      if (options_.timing) {
        std::printf("timing: play_to_preplay_ms=%.1f\n", MillisecondsSince(playPressed_));
        std::fflush(stdout);
        finished_ = true;
      }
      lastIndex_ = -1;
      runCompleted_ = false;
      if (continuing_) {
        // The same run goes on: its landings keep counting.
        continuing_ = false;
        break;
      }
      continues_ = 0;
      syncMaxMs_ = syncSumMs_ = 0;
      syncCount_ = 0;
      nudges_ = 0;
      break;
    }
    case UIState::PLAY:
      if (runsDone_ == 0) StartCoroutine(Screenshot("play", 3.0f));
      break;
    case UIState::GAMEOVER:
      StartCoroutine(AfterGameOver());
      break;
    default:
      break;
  }
}

// Kept for AfterGameOver, which takes a continue only after a run that was not completed.
void RunDirector::PlayerManager_OnPlayerDead(bool isCompleted) { runCompleted_ = isCompleted; }

// A file skips the menu: a song record is made for it and the state goes straight to LOADINGGAME.
// A listed song is started through the menu's play button, so its unlock rules apply.
engine::Coroutine RunDirector::StartRun() {
  co_await engine::WaitForSeconds(0.5);
  std::shared_ptr<SongData> song;
  if (!options_.playFile.empty()) {
    // The path is made absolute without throwing.
    std::error_code ec;
    std::string path = std::filesystem::absolute(options_.playFile, ec).string();
    song = std::make_shared<SongData>();
    song->code = PickerHelper::TrimNameFromPath(path);
    if (song->code.empty()) song->code = "song";
    song->name = song->code;
    song->detail = "From Local";
    song->urlAudio = path;
    song->isLocal = true;
    song->id = -2;
    UIManager::SetCurrentSong(song);
    UIManager::SetState(UIState::LOADINGGAME);
    co_return;
  }
  // There is no break, so the last entry wins if two share a code.
  for (auto& s : UIManager::GetUserData().songList) {
    if (s && s->code == options_.song) song = s;
  }
  if (!song) {
    Fail("no song with code '" + options_.song + "' in the list");
    co_return;
  }
  // Checked up front because a song the profile cannot pay for would otherwise be pressed through
  // all 40 attempts. At a cost of 500, a profile with 300 fails here and one with exactly 500 goes
  // on.
  if (song->unlockType == UnlockType::MONEY && UIManager::GetUserData().money < song->unlockValue) {
    Fail("'" + song->code + "' costs " + std::to_string(song->unlockValue) + " coins and the profile has " +
         std::to_string(UIManager::GetUserData().money));
    co_return;
  }
  // A song behind an advert waits for the house advert to load, then plays it through.
  for (int attempt = 0; attempt < 40 && UIManager::State() == UIState::IDLE; ++attempt) {
    playPressed_ = std::chrono::steady_clock::now();
    scene_->mainMenu->CellButtonPlayClicked(song->id);
    if (song->unlockType == UnlockType::MONEY) scene_->mainMenu->CellButtonPlayClicked(song->id);
    if (UIManager::State() != UIState::IDLE) co_return;
    // Forty attempts give an advert song up to 280 seconds and other songs up to 40.
    co_await engine::WaitForSecondsRealtime(song->unlockType == UnlockType::ADS ? 7.0 : 1.0);
  }
  // The state may also have changed during the last wait, which counts as a start and not as a
  // failure.
  if (UIManager::State() == UIState::IDLE) Fail("the play button did not start '" + song->code + "'");
}

// Down and up go into separate frames, at one point worked out beforehand, so they arrive as a
// press followed by a lift without a drag. An object without a RectTransform gets no tap.
engine::Coroutine RunDirector::TapButton(engine::GameObject* button) {
  auto* rt = engine::RectTransform::Of(button);
  if (!rt) co_return;
  const engine::Vector2 at = rt->GetScreenRect().center();
  engine::Input::PushPointer({engine::PointerPhase::Down, at, 0});
  co_await engine::NextFrame();
  engine::Input::PushPointer({engine::PointerPhase::Up, at, 0});
  co_await engine::NextFrame();
}

// The answer comes back through the reference, so the caller must await this and keep the variable
// alive until it ends. It turns true only when the state is seen to reach REBORN.
engine::Coroutine RunDirector::TakeContinue(bool& taken) {
  taken = false;
  UIGameOver* over = scene_->gameOver;
  // Any setting other than "ad" means paying with coins.
  const bool byAdvert = options_.autoplayContinue == "ad";
  // A slow player: 4.5 s of the offer go by (time an advert stood over it does not count).
  while (over->IsOfferOpen() && over->OfferElapsed() < 4.5f) co_await engine::NextFrame();
  // The wait above also ends when the offer closes, so both conditions are checked again before
  // tapping.
  if (!over->IsOfferOpen() || UIManager::State() != UIState::GAMEOVER) {
    engine::Log::Write("autoplay: the continue offer ended before it could be taken");
    co_return;
  }
  engine::GameObject* button = byAdvert ? over->adsBtn : over->coinBtn;
  auto* tap = button ? button->GetComponent<engine::Button>() : nullptr;
  if (!tap || !button->activeInHierarchy() || !tap->interactable()) {
    engine::Log::Write(byAdvert ? "autoplay: no advert to continue with" : "autoplay: not enough coins to continue");
    co_return;
  }
  // The first continue of a launch is pictured: the offer, then what the tap brought up.
  const bool picture = continues_ == 0 && runsDone_ == 0;
  if (picture) co_await Screenshot("continue-offer", 0.0f);
  co_await TapButton(button);
  if (picture) StartCoroutine(Screenshot(byAdvert ? "continue-advert" : "continue-coins", 1.5f));
  // The coins answer at once; an advert runs its course, then its answer comes.
  for (double waited = 0; waited < 60.0; waited += 0.1) {
    if (UIManager::State() == UIState::REBORN) {
      taken = true;
      co_return;
    }
    // A closed offer alone does not end the wait while an advert is still up, since its answer may
    // yet come. With neither left, waiting out the 60 seconds would be pointless.
    if (UIManager::State() != UIState::GAMEOVER || (!over->IsOfferOpen() && !engine::AdService::IsAdvertShowing())) {
      break;
    }
    co_await engine::WaitForSecondsRealtime(0.1);
  }
  engine::Log::Write("autoplay: the continue was not granted");
}

engine::Coroutine RunDirector::AfterGameOver() {
  if (options_.autoplay && !options_.autoplayContinue.empty() && !runCompleted_ && scene_->gameOver &&
      scene_->gameOver->IsOfferOpen()) {
    bool taken = false;
    co_await TakeContinue(taken);
    if (taken) {
      ++continues_;
      continuing_ = true;
      co_return;
    }
  }
  ++runsDone_;
  auto song = UIManager::CurrentSong();
  // What the store holds for the song now, read back as the next launch would read it.
  int storedBest = -1, storedStar = -1;
  if (song) {
    std::string error;
    if (auto stored = UserData::Stored(error)) {
      for (const auto& s : stored->songList) {
        if (s && s->code == song->code) {
          storedBest = s->bestScore;
          storedStar = s->star;
          break;
        }
      }
    }
  }
  const int hud = UIManager::instance && UIManager::instance->uiGameMenu ? UIManager::instance->uiGameMenu->score : 0;
  std::printf(
      "run: song=%s score=%d stars=%d completed=%s tiles=%d sync_max_ms=%.2f best=%d star_saved=%d continues=%d "
      "hud=%d\n",
      song ? song->code.c_str() : "?", UIManager::Score(), GameCore::runStar, runCompleted_ ? "true" : "false",
      static_cast<int>(GameCore::AllBeats().size()), syncMaxMs_, storedBest, storedStar, continues_, hud);
  std::fflush(stdout);
  engine::Log::Write(fmt::format("sync: {} landings, mean {:.3f} ms, max {:.3f} ms, {} frames nudged to the music",
                                 syncCount_, syncCount_ ? syncSumMs_ / syncCount_ : 0.0, syncMaxMs_, nudges_));
  if (runsDone_ == 1) StartCoroutine(Screenshot("gameover", 1.5f));
  co_await engine::WaitForSecondsRealtime(2.5);
  if (runsDone_ >= options_.runs && (!options_.song.empty() || !options_.playFile.empty()) && options_.headless) {
    finished_ = true;
    co_return;
  }
  if (options_.autoplay && scene_->gameOver && UIManager::State() == UIState::GAMEOVER) {
    scene_->gameOver->ButtonMenu_OnClick();
  }
}

// Looks the overlay up by the object name GameScene gives it, so the two must match. A missing
// object, component or canvas counts as no advert.
static bool AdvertUp() {
  engine::GameObject* go = engine::Engine::Current().scene().Find("HouseAdOverlay");
  auto* overlay = go ? go->GetComponent<engine::HouseAdOverlay>() : nullptr;
  return overlay && overlay->canvasObject() && overlay->canvasObject()->activeSelf();
}

// Closes a house advert that happens to be up (the menu shows one by chance at start).
static void CloseAdvert() {
  if (engine::GameObject* go = engine::Engine::Current().scene().Find("HouseAdOverlay")) {
    if (auto* overlay = go->GetComponent<engine::HouseAdOverlay>()) overlay->CloseBtn_OnClick();
  }
}

// Each panel is put away before the next one opens, so that it does not cover the next picture.
// The pauses leave time for scrolls to settle: the list scrolls for 0.5 seconds and is pictured
// after 1.2.
engine::Coroutine RunDirector::Tour() {
  // On a first launch the daily reward opens by itself three seconds in.
  co_await Screenshot("tour-daily", 3.3f);
  if (scene_->dailyReward && scene_->dailyReward->gameObject()->activeInHierarchy()) {
    scene_->dailyReward->btnClaim_OnClick();
  }
  co_await engine::WaitForSecondsRealtime(1.0);
  // The menu opens an interstitial by chance a few seconds in; without one a rewarded
  // advert is asked for, so the tour always pictures an advert.
  co_await engine::WaitForSecondsRealtime(3.0);
  if (!AdvertUp() && engine::AdService::IsRewardedAdReady()) {
    // The result is dropped, as the advert is wanted here for its picture alone.
    engine::AdService::ShowRewardedAd([](const engine::RewardedResult&) {});
  }
  co_await Screenshot("tour-advert", 0.5f);
  CloseAdvert();
  co_await Screenshot("tour-menu", 1.5f);
  if (scene_->mainMenu && scene_->mainMenu->scroller) {
    scene_->mainMenu->scroller->ScrollToIndex(6, 0.5f, engine::Ease::OutSine);
  }
  CloseAdvert();
  co_await Screenshot("tour-menu-scrolled", 1.2f);
  if (scene_->mainMenu && scene_->mainMenu->scroller) {
    scene_->mainMenu->scroller->ScrollToIndex(0, 0.1f, engine::Ease::OutSine);
  }
  UIManager::instance->BtnSetting_OnClick();
  CloseAdvert();
  co_await Screenshot("tour-settings", 0.6f);
  if (UIManager::instance->uiSetting) {
    auto* settings = UIManager::instance->uiSetting->gameObject()->GetComponent<UISettingManager>();
    if (settings && settings->scroller) {
      // Cells count from zero, so ten cells scroll to index 9.
      settings->scroller->ScrollToIndex(settings->GetNumberOfCells(*settings->scroller) - 1, 0.3f, engine::Ease::OutSine);
      co_await Screenshot("tour-settings-scrolled", 0.6f);
      settings->scroller->ScrollToIndex(0, 0.0f, engine::Ease::OutSine);
    }
  }
  if (UIManager::instance->uiSetting) UIManager::instance->uiSetting->Hide(false, true);
  UIManager::instance->BtnGift_OnClick();
  CloseAdvert();
  co_await Screenshot("tour-gifts", 0.6f);
  if (UIManager::instance->uiGift) UIManager::instance->uiGift->Hide(false, true);

  // A short run nobody steers ends early, with the continue countdown on the game-over screen.
  std::shared_ptr<SongData> free;
  // Picks the first song that starts without coins or an advert and is not a local file. If there
  // is none, the run is skipped and the tour still finishes.
  for (auto& s : UIManager::GetUserData().songList) {
    if (s && !s->urlAudio.empty() && s->unlockType == UnlockType::NONE && !s->isLocal) {
      free = s;
      break;
    }
  }
  if (free) {
    CloseAdvert();
    scene_->mainMenu->CellButtonPlayClicked(free->id);
    // Bounded at 600 frames, about 10 seconds at 60 frames a second, so a song that never loads
    // cannot hang the tour.
    for (int i = 0; i < 600 && UIManager::State() != UIState::PREPLAY; ++i) co_await engine::NextFrame();
    co_await engine::WaitForSeconds(0.5);
    // A tap on the road, routed like a finger's, takes off; nobody steers after it.
    engine::Input::PushPointer({engine::PointerPhase::Down, {360, 900}, 0});
    co_await engine::NextFrame();
    engine::Input::PushPointer({engine::PointerPhase::Up, {360, 900}, 0});
    co_await Screenshot("tour-play", 2.0f);
    // At most 7200 frames, two minutes at 60 a second, after which the picture is taken whatever
    // the state.
    for (int i = 0; i < 60 * 120 && UIManager::State() != UIState::GAMEOVER; ++i) co_await engine::NextFrame();
    co_await Screenshot("tour-gameover", 1.2f);
  }
  finished_ = true;
}

void RunDirector::LateUpdate() {
  if (UIManager::State() != UIState::PLAY) return;
  MeasureLanding();
  if (PlayerManager* player = GameCore::Player(); player && player->musicFollow.nudged) ++nudges_;
  // The first run pictures the score over every theme it reaches, once the fade is over.
  if (runsDone_ == 0 && !options_.screenshotDir.empty() && SpriteManager::instance) {
    const int themes = static_cast<int>(SpriteManager::instance->spriteCatalogy.size());
    const int index = SpriteManager::instance->catalogyIndex;
    if (themesPictured_ < themes && index == themesPictured_) {
      ++themesPictured_;
      StartCoroutine(Screenshot("play-theme-" + std::to_string(index + 1), 1.5f));
    }
  }
}

// At each landing, how far the song as the player hears it (the device's play position,
// less the output latency) is from where the ball is in the song.
void RunDirector::MeasureLanding() {
  PlayerManager* player = GameCore::Player();
  SpectrumHelper* music = SpectrumHelper::instance;
  if (!player || !music) return;
  int index = player->currentIndex;
  // A changed index is what marks a landing. It is stored before the checks below, so a landing
  // they reject is not tried again on the next frame.
  if (index == lastIndex_) return;
  lastIndex_ = index;
  auto& beats = GameCore::AllBeats();
  // The index counts from 1: index 1 is beats[0], and with 10 beats 0 and 11 are both turned away.
  if (index < 1 || index > static_cast<int>(beats.size())) return;
  const MapState& tile = *beats[static_cast<size_t>(index - 1)];
  if (tile.duration <= 0) return;
  double heard = 0;
  // The first hop and a loop's restart start the song: it has not reached the ear yet.
  if (!music->HeardTime(heard)) return;
  // Heard at 12.340 s against a ball at 12.352 s gives 12 ms. The absolute value keeps early and
  // late landings from cancelling out in the mean.
  double diffMs = std::fabs(heard - player->SongTime()) * 1000.0;
  syncMaxMs_ = std::max(syncMaxMs_, diffMs);
  syncSumMs_ += diffMs;
  ++syncCount_;
}

}  // namespace tovo
