#include "ui/UIManager.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "data/CatalogMerge.h"
#include "data/DataHelper.h"
#include "data/BeatTicks.h"
#include "analysis/BeatTracker.h"
#include "data/DateTime.h"
#include "data/GameSetting.h"
#include "data/BundledContent.h"
#include "data/OwnSongBeats.h"
#include "platform/store/UserDirs.h"
#include "data/TempoScanner.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpectrumHelper.h"
#include "native/AndroidPluginUtils.h"
#include "platform/ads/AdService.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/PendingWork.h"
#include "platform/engine/Time.h"
#include "platform/render/Renderer.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIBase.h"
#include "ui/UIGameMenu.h"
#include "ui/UIGameOver.h"
#include "ui/UILoading.h"
#include "ui/UIMainMenu.h"
#include "ui/UIQuitPrompt.h"
#include "ui/UIRateUs.h"
#include "ui/UIToast.h"

namespace tovo {

UIManager* UIManager::instance = nullptr;
engine::Event<UIState, UIState> UIManager::UIStateChanged = engine::Event<UIState, UIState>::WithEmptyHandler();

// SetState does nothing until the instance is registered, and the handler misses changes made
// before it subscribes. Both are done here, ahead of Start, whose loading sequence makes the first
// change, NONE to INIT.
void UIManager::Awake() {
  if (engine::Engine::HasCurrent()) engine::Engine::Current().targetFrameRate = 60;
  instance = this;
  Subscribe();
}

// The event is static and outlives this object, so the handler must be taken off it. The pointer
// is cleared only if it still names this object, which keeps a newer instance registered.
void UIManager::OnDestroy() {
  UIStateChanged.Unsubscribe(this, &UIManager::UIManager_UIStateChanged);
  if (instance == this) instance = nullptr;
}

UIState UIManager::State() { return instance ? instance->state : UIState::NONE; }

// Without an instance the request is dropped, since there is no place to keep the state.
// Subscribers get the new state first and the old one second.
void UIManager::SetState(UIState v) {
  if (!instance) return;
  UIState o = instance->state;
  if (v == o) return;
  instance->state = v;
  UIStateChanged.Raise(v, o);
}

// The reference is to the live profile, so changes through it go out with the next save. Without
// an instance all callers share one empty profile that nothing here loads or saves.
UserData& UIManager::GetUserData() {
  static UserData none;
  return instance ? instance->userData : none;
}

std::shared_ptr<SongData> UIManager::CurrentSong() { return instance ? instance->currSong : nullptr; }

void UIManager::SetCurrentSong(std::shared_ptr<SongData> song) {
  if (instance) instance->currSong = std::move(song);
}

int UIManager::Score() { return instance && instance->uiGameMenu ? instance->uiGameMenu->GetScore() : 0; }

// False marks a point within a run. The state handler passes true instead when a song is loaded
// from the menu or restarted.
void UIManager::SetScore() {
  if (instance && instance->uiGameMenu) instance->uiGameMenu->SetScore(false);
}

void UIManager::OwePoint() {
  if (instance && instance->uiGameMenu) instance->uiGameMenu->OwePoint();
}

void UIManager::PayPoint() {
  if (instance && instance->uiGameMenu) instance->uiGameMenu->PayPoint();
}

// Goes through INIT rather than straight to IDLE, so the loading panel covers the change. The
// handler times the step on to IDLE only when the old state is GAMEOVER, PAUSE or PREPLAY, so call
// this from one of those.
void UIManager::BackFromGame() { SetState(UIState::INIT); }

// The flush stands outside the profile check, so settings changed before the profile is loaded
// still reach the store.
void UIManager::SaveProgress() {
  if (instance && instance->userDataLoaded) instance->userData.Save();
  engine::PlayerPrefs::Save();
}

namespace {

constexpr const char* kInitKey = "INIT";
constexpr const char* kOutOfRoomText = "Progress cannot be saved: the disk is full";

// The state machine's one-second transitions run on real time and are never cancelled.
void After(float seconds, engine::SmallFunction<void()> fn) { engine::Tweens::DelayedCall(seconds, std::move(fn), true); }

}  // namespace

void UIManager::Start() {
  // Told before loading starts: a catalog that answers at once reaches the menu, which
  // counts the launch, inside the StartCoroutine call below.
  const int init = engine::PlayerPrefs::GetInt(kInitKey, 0);
  if (init <= 0) {
    // A first launch is for playing: no rate prompt in it at all.
    firstLaunch_ = true;
    engine::PlayerPrefs::SetInt(kInitKey, init + 1);
    engine::PlayerPrefs::Save();
  }
  // No interstitial interrupts a player's first session with the game.
  engine::AdService::SetFirstSession(firstLaunch_);
  StartCoroutine(LoadingData());
  if (!firstLaunch_) After(1.0f, [] { UIRateUs::DOShow(0); });
}

void UIManager::Update() {
  // Told once while the disk stays full; the changes wait in memory for the next save
  // that finds room (every save point tries, and so does the way out).
  const bool outOfRoom = engine::PlayerPrefs::OutOfRoom();
  if (outOfRoom && !toldOutOfRoom_) {
    engine::Log::Write(kOutOfRoomText);
    UIToast::Log(kOutOfRoomText, 5);
  }
  toldOutOfRoom_ = outOfRoom;
  using engine::Input;
  using engine::Key;
  // The pad's B and Start are the back key too: Start pauses a run and opens or closes panels.
  if (!Input::GetKeyDown(Key::Escape) && !Input::GetKeyDown(Key::PadB) && !Input::GetKeyDown(Key::PadStart)) return;
  if (CloseTopLayer()) return;
  // Only the bare menu asks; nothing here quits without the player's answer.
  if (state == UIState::IDLE && UIQuitPrompt::instance) UIQuitPrompt::instance->Show();
}

const char* UIManager::TopLayer() const {
  // The order of the list is the order of priority. An entry without an isUp function counts as
  // closed.
  for (const BackLayer& layer : backLayers) {
    if (layer.isUp && layer.isUp()) return layer.name;
  }
  return nullptr;
}

bool UIManager::CloseTopLayer() {
  for (const BackLayer& layer : backLayers) {
    if (!layer.isUp || !layer.isUp()) continue;
    engine::Log::Write(std::string("Back key: closes ") + layer.name);
    // A layer without a close function still takes the key, so nothing beneath it closes by
    // surprise.
    if (layer.close) layer.close();
    return true;
  }
  return false;
}

bool UIManager::IsMenuBare() {
  if (!instance || instance->state != UIState::IDLE) return false;
  // A toast is checked apart from the layers, because the layer list decides what the back key
  // closes. An unset menuBusy counts as not busy.
  if (instance->TopLayer() || UIToast::IsVisible()) return false;
  return !(instance->menuBusy && instance->menuBusy());
}

void UIManager::UIManager_UIStateChanged(UIState s, UIState o) {
  switch (s) {
    case UIState::INIT:
      // Leaving a run for the menu: from its results, its pause, or before it began.
      if (o == UIState::GAMEOVER || o == UIState::PAUSE || o == UIState::PREPLAY) {
        if (uiLoading) uiLoading->Show(true);
        After(1.0f, [] { SetState(UIState::IDLE); });
      } else if (o == UIState::NONE) {
        if (uiLoading) uiLoading->Show(false);
      }
      break;
    case UIState::IDLE:
      EnterIdle(o);
      break;
    case UIState::LOADINGGAME:
      if (playMusicRoutine) StopCoroutine(playMusicRoutine);
      if (uiLoading) uiLoading->Show(true);
      if (o == UIState::RESTART || o == UIState::REBORN) {
        if (uiGameOver) uiGameOver->Hide(false, true);
        StartCoroutine(LoadingGame(currSong, false));
      } else if (o == UIState::INIT || o == UIState::IDLE) {
        if (uiGameMenu) uiGameMenu->SetScore(true);
        loadingRoutine_ = StartCoroutine(LoadingGame(currSong, true));
      }
      break;
    case UIState::PREPLAY:
      if (uiLoading) uiLoading->Hide(true, true);
      // A continue comes back here from the game-over screen, which hid the HUD.
      if (uiGameMenu) {
        uiGameMenu->Show();
        uiGameMenu->ShowHint(true);
      }
      break;
    case UIState::PLAY:
      if (uiGameMenu) uiGameMenu->ShowHint(false);
      break;
    case UIState::GAMEOVER:
      // The run's stars and best score are on the song now; they are kept at once.
      if (userDataLoaded) userData.Save();
      if (SpectrumHelper::instance) SpectrumHelper::instance->StopMusic();
      // The score of every tile landed, the last one too; the HUD does not show
      // through behind the results.
      if (uiGameMenu) {
        uiGameMenu->PayAll();
        uiGameMenu->Hide();
      }
      if (uiGameOver) uiGameOver->Show(true);
      break;
    case UIState::RESTART:
      if (uiGameMenu) uiGameMenu->SetScore(true);
      if (uiLoading) uiLoading->Show(true);
      After(1.0f, [] { SetState(UIState::LOADINGGAME); });
      break;
    case UIState::REBORN:
      if (uiLoading) uiLoading->Show(true);
      After(1.0f, [] { SetState(UIState::LOADINGGAME); });
      break;
    default:
      break;
  }
}

void UIManager::EnterIdle(UIState o) {
  for (auto& song : userData.songList) {
    if (song) song->isMusicBackground = false;
  }
  if (currSong && !currSong->code.empty()) {
    currSong->isMusicBackground = true;
  } else if (engine::SoundPlayer::instance) {
    engine::SoundPlayer::SetClip(engine::SoundPlayer::instance->defaultMusic.clip);
    engine::SoundPlayer::PlayMusic();
  }
  userData.Save();
  const bool cancelled = loadingCancelled_;
  loadingCancelled_ = false;
  if (uiLoading) {
    if (cancelled) {
      // The player asked to leave: the menu at once, no failure to read.
      uiLoading->Hide(true, true);
    } else if (o == UIState::LOADINGGAME) {
      uiLoading->SetSub("Failed", "Please try again.");
      UILoading* loading = uiLoading;
      After(1.0f, [loading] { loading->Hide(true, true); });
    } else {
      uiLoading->Hide(true, true);
    }
  }
  if (uiMainMenu) uiMainMenu->Show();
  if (!keptProfileCopy_.empty()) {
    keptProfileCopy_.clear();
    UIToast::Log(UserData::kKeptCopyMessage, 5);
  } else if (!toldCannotSave_ && engine::PlayerPrefs::CannotSave()) {
    toldCannotSave_ = true;
    engine::Log::Write("Progress will not be saved: the data folder cannot be written");
    UIToast::Log("Progress will not be saved: the data folder cannot be written", 5);
  }
  if (uiGameMenu && uiGameMenu->uiBase) uiGameMenu->uiBase->Hide(false, true);
  if (uiGameOver) uiGameOver->Hide(false, true);
  if (uiGift) uiGift->Hide(false, true);
  int init = engine::PlayerPrefs::GetInt(kInitKey, 0);
  if (init < 1) {
    engine::PlayerPrefs::SetInt(kInitKey, init + 1);
    engine::PlayerPrefs::Save();
  } else if (!firstLaunch_) {
    UIRateUs::DOShow(1);
  }
}

// When the state is IDLE already, SetState raises nothing, so EnterIdle does not run and the panel
// just shown stays up.
void UIManager::BtnGift_OnClick() {
  if (uiGift) uiGift->Show(false);
  SetState(UIState::IDLE);
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
}

void UIManager::BtnSetting_OnClick() {
  if (uiSetting) uiSetting->Show(false);
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
}

std::string UIManager::ScreenshotFolder() {
  return (engine::UserDirs::Pictures() / "Tovo").string();
}

namespace {

// The toast stays out of the picture (it says the picture is being taken), and comes
// back however the sequence ends, stopped with its screen included.
class ToastAside {
 public:
  // Only a toast that was active is hidden and remembered, so Restore never turns on one that was
  // already off.
  ToastAside() {
    engine::GameObject* go = UIToast::instance ? UIToast::instance->gameObject() : nullptr;
    if (go && go->activeSelf()) {
      go->SetActive(false);
      hidden_ = true;
    }
  }
  ~ToastAside() { Restore(); }
  // A copy would carry hidden_ along and switch the toast on a second time, perhaps after it had
  // ended.
  ToastAside(const ToastAside&) = delete;
  ToastAside& operator=(const ToastAside&) = delete;
  // May be called early and then again by the destructor: clearing hidden_ makes the second call
  // do nothing. The instance is looked up again because the toast may have been destroyed in
  // between.
  void Restore() {
    if (hidden_ && UIToast::instance) UIToast::instance->gameObject()->SetActive(true);
    hidden_ = false;
  }

 private:
  bool hidden_ = false;
};

// How often, and how long, a shared picture's copy to the clipboard is waited for.
constexpr double kShareCheckSeconds = 0.05;
constexpr double kShareWaitSeconds = 10.0;

// "~/Pictures/..." reads better on a toast than the whole home folder.
std::string ShortPath(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return path;
  std::string h = home;
  // The separator check keeps a longer folder name from matching. With HOME as "/home/u",
  // "/home/u/Pictures/a.png" becomes "~/Pictures/a.png", but "/home/us/a.png" stays whole. The
  // size test comes first so that the index is in range.
  if (path.size() > h.size() + 1 && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/') {
    return "~" + path.substr(h.size());
  }
  return path;
}

}  // namespace

engine::Coroutine UIManager::TakeSSAndShare() {
  ToastAside aside;
  co_await engine::WaitForEndOfFrame();
  engine::Renderer* renderer = engine::Renderer::Current();
  aside.Restore();
  if (!renderer) {
    engine::Log::Write("Screenshot: nothing is drawn here");
    co_return;
  }
  std::error_code ec;
  std::string folder = ScreenshotFolder();
  std::filesystem::create_directories(folder, ec);
  DateTime now = DateTime::Now();
  std::string name = fmt::format("tovo-{:04}{:02}{:02}-{:02}{:02}{:02}.png", now.Year(), now.Month(), now.Day(),
                                 now.Hour(), now.Minute(), now.Second());
  std::string path = (std::filesystem::path(folder) / name).string();
  if (ec || !renderer->SaveScreenshot(path)) {
    engine::Log::Write("Screenshot: could not be written to '" + path + "'");
    UIToast::Log("The screenshot could not be saved.", 2);
    co_return;
  }
  engine::Log::Write("Screenshot saved: " + path);
  // The outcome is told once the copy has ended: a clipboard program that failed must
  // not have been announced as a success.
  const int ticket = AndroidPluginUtils::ShareImage("Tovo", "Share your score", path);
  AndroidPluginUtils::ShareState copy = ticket > 0 ? AndroidPluginUtils::ShareState::Pending
                                                   : AndroidPluginUtils::ShareState::Failed;
  for (double waited = 0; copy == AndroidPluginUtils::ShareState::Pending; waited += kShareCheckSeconds) {
    if (waited >= kShareWaitSeconds) {
      engine::Log::Write("Screenshot: the clipboard program did not finish in time");
      copy = AndroidPluginUtils::ShareState::Failed;
      break;
    }
    co_await engine::WaitForSecondsRealtime(kShareCheckSeconds);
    copy = AndroidPluginUtils::ShareImageState(ticket);
  }
  if (copy == AndroidPluginUtils::ShareState::Copied) {
    UIToast::Log("Picture copied and saved to " + ShortPath(path), 3);
  } else {
    UIToast::Log("Picture saved to " + ShortPath(path) + " (the clipboard could not be used)", 3);
  }
}

namespace {
enum class LoadingState { INPROCESS = 0, FAILED = 1, DONE = 2 };
}  // namespace

engine::Coroutine UIManager::LoadingData() {
  SetState(UIState::INIT);
  // Shared with the two catalog sequences' callbacks, which may outlive a stopped wait.
  struct Shared {
    LoadingState state = LoadingState::INPROCESS;
    std::optional<GameData> catalog;
    CatalogSource source = CatalogSource::Server;
  };
  auto shared = std::make_shared<Shared>();
  userData = UserData::Load(&keptProfileCopy_);
  userDataLoaded = true;
  const float timeOut = 3.0f;
  float elapsed = 0;

  engine::Log::Write("Loading data from server...");
  engine::CoroutineHandle server = StartCoroutine(DataHelper::LoadingDataFromServer([shared](std::optional<GameData> data) {
    if (data) {
      engine::Log::Write("Loading data from server done!");
      shared->state = LoadingState::DONE;
      shared->catalog = std::move(data);
    } else {
      engine::Log::Write("Loading data from server failed!");
      shared->state = LoadingState::FAILED;
    }
  }));
  while (shared->state == LoadingState::INPROCESS) {
    // The answer is looked for every frame, so the menu comes the frame after a quick
    // catalog; the time-out still counts in tenths of a second.
    const double stepEnds = engine::Time::timeAsDouble() + 0.1;
    while (shared->state == LoadingState::INPROCESS && engine::Time::timeAsDouble() + 1e-7 < stepEnds) {
      co_await engine::NextFrame();
    }
    if (shared->state != LoadingState::INPROCESS) break;
    elapsed += 0.1f;
    engine::Log::Write(fmt::format("elapsed: {}", elapsed));
    if (elapsed > timeOut) {
      engine::Log::Write("Loading data from server failed: Timeout!");
      shared->state = LoadingState::FAILED;
      shared->catalog.reset();
      StopCoroutine(server);
    }
  }

  if (shared->state == LoadingState::FAILED || !shared->catalog) {
    engine::Log::Write("Loading data from local...");
    shared->state = LoadingState::INPROCESS;
    engine::CoroutineHandle local =
        StartCoroutine(DataHelper::LoadingDataFromLocal([shared](std::optional<GameData> data) {
          if (data) {
            engine::Log::Write("Loading data from local done!");
            shared->state = LoadingState::DONE;
            shared->catalog = std::move(data);
            shared->source = CatalogSource::Shipped;
          } else {
            engine::Log::Write("Loading data from local failed!");
            shared->state = LoadingState::FAILED;
          }
        }));
    co_await engine::WaitForSeconds(0.5);
    elapsed = 0;
    while (shared->state == LoadingState::INPROCESS) {
      co_await engine::WaitForSeconds(0.1);
      elapsed += 0.1f;
      if (elapsed > timeOut) {
        shared->state = LoadingState::FAILED;
        StopCoroutine(local);
      }
    }
  }

  if (shared->catalog && !shared->catalog->tracks.empty()) {
    std::vector<std::string> audioChanged;
    CatalogMerge::Merge(userData, *shared->catalog, shared->source, &audioChanged);
    // Another version of a song's audio: the cached file and a tempo found in it belong
    // to the old one, so the next play downloads and measures afresh.
    for (const std::string& code : audioChanged) {
      engine::Log::Write("Song '" + code + "' has new audio; its cached copy is dropped");
      DataHelper::ForgetCachedFile(code + ".mp3");
      engine::PlayerPrefs::DeleteKey("BPM_" + code);
    }
  }
  for (auto& song : userData.songList) {
    if (song && song->isMusicBackground) {
      currSong = song;
      break;
    }
  }
  SetState(UIState::IDLE);
  co_await engine::NextFrame();
}

// Call this once the analysis is over. Each of the three checks gives up with an empty result,
// which sends the level back to its tempo: no beats at all, confidence below the limit, or too few
// ticks left after conversion from seconds.
std::optional<BeatData> UIManager::BeatsForLevel(const SongData& song) {
  std::optional<BeatTrack> track = OwnSongBeats::Beats(song.urlAudio);
  if (!track) {
    engine::Log::Format("Loading game: '{}' has no beats found; it plays on a steady tempo", song.code);
    return std::nullopt;
  }
  if (track->confidence < BeatTracker::kMinConfidence) {
    engine::Log::Format("Loading game: '{}' has no steady pulse (confidence {:.2f}); it plays on a steady tempo",
                        song.code, track->confidence);
    return std::nullopt;
  }
  BeatData ticks = BeatTicks::FromSeconds(track->beats);
  // Fewer than two usable ticks make no hop; the tempo still makes a level.
  if (DataHelper::LongsToList(ticks.start, ticks.list).size() < 2) {
    engine::Log::Format("Loading game: the beats of '{}' make no level; it plays on a steady tempo", song.code);
    return std::nullopt;
  }
  engine::Log::Format("Loading game: '{}' plays on its {} beats ({:.1f} bpm)", song.code, ticks.list.size(),
                      track->bpm);
  return ticks;
}

void UIManager::SetCancellable(bool on) {
  cancellable_ = on;
  if (uiLoading) uiLoading->ShowCancel(on);
}

bool UIManager::CancelLoading() {
  if (!cancellable_ || state != UIState::LOADINGGAME) return false;
  SetCancellable(false);
  // Stopping the fetch drops its transfer; the cache only ever holds whole files.
  StopCoroutine(fetchRoutine_);
  StopCoroutine(loadingRoutine_);
  engine::Log::Write("Download cancelled");
  UIToast::Log("Download cancelled", 2);
  loadingCancelled_ = true;
  SetState(UIState::IDLE);
  return true;
}

namespace {

// The song's tempo into `tempo`.
engine::Coroutine ScanTempo(std::shared_ptr<engine::AudioClip> clip, std::shared_ptr<int> tempo) {
  if (!clip || !clip->streamed()) {
    *tempo = TempoScanner::AnalyzeBpm(clip);
    co_return;
  }
  // A streamed song is read from its file for this, which for a long song takes a
  // while: on a thread of its own, the loading panel turning meanwhile.
  struct Scan {
    std::atomic<bool> done{false};
    int tempo = 0;
  };
  auto scan = std::make_shared<Scan>();
  engine::PendingWork::Add();
  try {
    std::thread([scan, clip] {
      scan->tempo = TempoScanner::AnalyzeBpm(clip);
      scan->done.store(true, std::memory_order_release);
      engine::PendingWork::Remove();
    }).detach();
  } catch (const std::system_error& e) {
    engine::PendingWork::Remove();
    engine::Log::Format("Loading game: no thread for the tempo scan ({}); scanning here", e.what());
    *tempo = TempoScanner::AnalyzeBpm(clip);
    co_return;
  }
  while (!scan->done.load(std::memory_order_acquire)) co_await engine::NextFrame();
  *tempo = scan->tempo;
}

}  // namespace

engine::Coroutine UIManager::LoadingGame(std::shared_ptr<SongData> song, bool isFirstPlay) {
  if (!song) {
    engine::Log::Write("Loading Game error: no song");
    SetState(UIState::IDLE);
    co_return;
  }
  const std::string tempoKey = "BPM_" + song->code;
  int tempo = engine::PlayerPrefs::GetInt(tempoKey, 0);
  auto onReady = [](bool ok) { SetState(ok ? UIState::PREPLAY : UIState::IDLE); };
  if (!isFirstPlay) {
    co_await GameCore::InitGame(false, song, onReady);
    co_await engine::NextFrame();
    co_return;
  }

  // What the fetch's callbacks report; they may still fire after this sequence ends.
  struct Fetch {
    int status = static_cast<int>(WWWStatus::None);
    std::shared_ptr<engine::AudioClip> clip;
    float percent = 0;
    // Grows whenever the fetch reports new bytes, downloaded or decoded.
    int64_t moved = 0;
    int64_t lastDone = 0;
    int lastPhase = 0;
    // Bytes received over every download attempt, for the crawl watch.
    int64_t received = 0;
    int64_t attemptBytes = 0;
  };
  auto fetch = std::make_shared<Fetch>();
  float lastPercent = 0, stallTime = 0;
  int64_t lastMoved = 0;
  co_await engine::WaitForSeconds(0.5);

  UILoading* loading = uiLoading;
  auto done = [fetch](int status, std::shared_ptr<engine::AudioClip> clip) {
    fetch->status = status;
    fetch->clip = clip;
    if (clip) {
      if (SpectrumHelper::instance) SpectrumHelper::instance->SetClip(clip);
      engine::SoundPlayer::SetClip(clip);
    }
  };
  auto progress = [fetch, loading](int phase, float f, DataHelper::ContentAmount amount) {
    std::string word;
    if (phase == static_cast<int>(ProcessStatus::Download)) {
      word = "Downloading";
      fetch->percent = std::floor(f * 45);
    } else if (phase == static_cast<int>(ProcessStatus::Open)) {
      word = "Opening";
      fetch->percent = std::floor(f * 15 + 45);
    } else {
      return;
    }
    if (phase != fetch->lastPhase || amount.done > fetch->lastDone) ++fetch->moved;
    if (phase == static_cast<int>(ProcessStatus::Download)) {
      // A retry starts again from nothing.
      fetch->received += amount.done >= fetch->attemptBytes ? amount.done - fetch->attemptBytes : amount.done;
      fetch->attemptBytes = amount.done;
    }
    fetch->lastPhase = phase;
    fetch->lastDone = amount.done;
    std::string sub = fmt::format("{}%", static_cast<int>(fetch->percent));
    // Without a length from the server there is no percentage to show, only what came.
    if (phase == static_cast<int>(ProcessStatus::Download) && amount.total < 0 && f < 1.0f) {
      sub = fmt::format("{:.1f} MB", static_cast<double>(amount.done) / (1024.0 * 1024.0));
    }
    if (loading) loading->SetSub(word, sub);
  };
  engine::CoroutineHandle fetchHandle;
  if (song->isLocal) {
    fetchHandle = StartCoroutine(DataHelper::DoLoadFile(song->urlAudio, done, progress));
  } else if (const std::filesystem::path bundled = BundledContent::AudioOf(*song); !bundled.empty()) {
    fetchHandle = StartCoroutine(DataHelper::DoLoadFile(bundled.string(), done, progress));
  } else {
    fetchHandle = StartCoroutine(DataHelper::DoGetContent(song->urlAudio, song->code + ".mp3", done, progress));
  }
  fetchRoutine_ = fetchHandle;
  SetCancellable(!song->isLocal && fetch->status == static_cast<int>(WWWStatus::None));
  const int stallLimit = 5;
  // A download slower than kCrawlBytes in kCrawlPolls polls (2 KB/s over 15 s) is a stall
  // too: bytes trickling in must not hold the player on this panel for ever.
  constexpr int kCrawlPolls = 30;
  constexpr int64_t kCrawlBytes = 2048 * 15;
  std::array<int64_t, kCrawlPolls> receivedAt{};
  int downloadPolls = 0;

  for (;;) {
    if (fetch->status == static_cast<int>(WWWStatus::None)) {
      bool crawling = false;
      if (fetch->lastPhase == static_cast<int>(ProcessStatus::Download)) {
        int64_t& then = receivedAt[static_cast<size_t>(downloadPolls % kCrawlPolls)];
        crawling = downloadPolls >= kCrawlPolls && fetch->received - then < kCrawlBytes;
        if (crawling) {
          engine::Log::Format("Loading game: the download crawls, {} bytes in the last 15 s", fetch->received - then);
        }
        then = fetch->received;
        ++downloadPolls;
      } else {
        downloadPolls = 0;
      }
      // Judged on what arrives, so a download of unknown length that keeps moving is
      // never taken for a lost connection.
      if (fetch->percent - lastPercent < 2 && fetch->moved == lastMoved) {
        stallTime += 0.5f;
      } else {
        stallTime = 0;
        lastPercent = fetch->percent;
        lastMoved = fetch->moved;
      }
      if (crawling || stallTime >= static_cast<float>(stallLimit)) {
        fetch->status = static_cast<int>(WWWStatus::NoInternet);
        StopCoroutine(fetchHandle);
        SetCancellable(false);
      }
      co_await engine::WaitForSeconds(0.5);
      continue;
    }
    SetCancellable(false);
    if (fetch->status == static_cast<int>(WWWStatus::Success) && fetch->clip) {
      if (uiMainMenu) uiMainMenu->Hide();
      if (uiGameMenu && uiGameMenu->uiBase) uiGameMenu->uiBase->Show(false);
      std::optional<BeatData> found;
      if (song->isLocal && song->BeatStart() == 0 && GameSetting::IsOwnSongsOnBeats()) {
        // A song played before its analysis is done waits for it here, the disc turning.
        OwnSongBeats::Request(song->urlAudio);
        if (OwnSongBeats::StatusOf(song->urlAudio) == OwnSongBeats::Status::Analysing) {
          engine::Log::Format("Loading game: waiting for the beats of '{}'", song->code);
          if (uiLoading) {
            uiLoading->SetSub("Analysing", song->name);
            uiLoading->SpinDisc(true);
          }
          while (OwnSongBeats::StatusOf(song->urlAudio) == OwnSongBeats::Status::Analysing) {
            co_await engine::NextFrame();
          }
          if (uiLoading) uiLoading->SpinDisc(false);
        }
        found = BeatsForLevel(*song);
      }
      if (GameCore::instance) GameCore::instance->foundBeats = std::move(found);
      if (tempo == 0) {
        auto scanned = std::make_shared<int>(0);
        co_await ScanTempo(fetch->clip, scanned);
        tempo = *scanned;
        if (tempo < 1 || tempo > 200) tempo = 200;
        engine::PlayerPrefs::SetInt(tempoKey, tempo);
        engine::PlayerPrefs::Save();
      }
      co_await GameCore::InitGame(true, song, onReady);
      co_await engine::NextFrame();
      co_return;
    }
    engine::Log::Write("Loading Game error: " + WWWStatusName(fetch->status));
    UIToast::Log("An error occurred. Please try again!", 2);
    SetState(UIState::IDLE);
    co_await engine::NextFrame();
    co_return;
  }
}

// One preview at a time: the running one is stopped first. A null song therefore just stops the
// fetch in progress.
void UIManager::PlayMusicBackground(std::shared_ptr<SongData> song) {
  if (playMusicRoutine) StopCoroutine(playMusicRoutine);
  if (!song) return;
  playMusicRoutine = StartCoroutine(PlayMusicRoutine(std::move(song)));
}

engine::Coroutine UIManager::PlayMusicRoutine(std::shared_ptr<SongData> song) {
  auto done = [](int status, std::shared_ptr<engine::AudioClip> clip) {
    if (status == static_cast<int>(WWWStatus::Success) && clip && State() == UIState::IDLE) {
      engine::SoundPlayer::SetClip(clip);
      engine::SoundPlayer::PlayMusic();
    }
  };
  if (song->isLocal) {
    co_await DataHelper::DoLoadFile(song->urlAudio, done, nullptr);
  } else if (const std::filesystem::path bundled = BundledContent::AudioOf(*song); !bundled.empty()) {
    co_await DataHelper::DoLoadFile(bundled.string(), done, nullptr);
  } else {
    co_await DataHelper::DoGetContent(song->urlAudio, song->code + ".mp3", done, nullptr);
  }
}

// The fallbacks repeat the defaults of the screenHeight and screenWidth members; keep them equal.
float UIManager::ScreenHeight() { return instance ? instance->screenHeight : 1280; }
float UIManager::ScreenWidth() { return instance ? instance->screenWidth : 720; }

}  // namespace tovo
