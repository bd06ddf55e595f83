#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/SongData.h"
#include "data/UserData.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "ui/UIState.h"

namespace engine {
class Camera;
}

namespace tovo {

class UIBase;
class UIGameMenu;
class UIGameOver;
class UILoading;
class UIMainMenu;

// The screen-flow controller: the screen state and its change event, the profile and
// the current song, the run's score, and the panels every screen reaches.
class UIManager : public engine::Behaviour {
 public:
  static UIManager* instance;
  // Raised with (new state, previous state) on every change; starts holding one empty handler.
  static engine::Event<UIState, UIState> UIStateChanged;

  // --- static face ---
  static UIState State();
  // Setting the value it already holds raises nothing. The new value is stored before
  // any subscriber runs; a subscriber may set it again (a nested change).
  static void SetState(UIState v);
  static UserData& GetUserData();
  static std::shared_ptr<SongData> CurrentSong();
  static void SetCurrentSong(std::shared_ptr<SongData> song);
  static int Score();
  static int GetScore() { return Score(); }
  static void SetScore();  // one more point for the run
  // A landed tile's point: the run's at once (OwePoint), shown by the HUD when its
  // flash ends (PayPoint).
  static void OwePoint();
  static void PayPoint();
  static void BackFromGame();
  // Writes the profile (once start-up has loaded it) and every pending setting to the
  // store and flushes it. The one thing every way out of the game calls before the
  // process ends; safe to call at any time, any number of times.
  static void SaveProgress();
  static float ScreenHeight();
  static float ScreenWidth();

  // --- scene references ---
  UILoading* uiLoading = nullptr;
  UIMainMenu* uiMainMenu = nullptr;
  UIGameMenu* uiGameMenu = nullptr;
  UIGameOver* uiGameOver = nullptr;
  UIBase* uiGift = nullptr;
  UIBase* uiSetting = nullptr;
  engine::Camera* uiCamera = nullptr;

  UIState state = UIState::NONE;
  std::shared_ptr<SongData> currSong;
  UserData userData;
  // False until start-up loading has read the profile: before that, `userData` is an
  // empty stand-in that must never overwrite the stored one.
  bool userDataLoaded = false;
  float screenHeight = 1280, screenWidth = 720;
  engine::CoroutineHandle playMusicRoutine;

  // What the back key closes, from the top of the screen down (the scene lists them):
  // the first layer that is up takes the key and `close` runs. An advert whose close
  // button has not appeared yet takes the key too, and stays.
  struct BackLayer {
    const char* name = "";
    std::function<bool()> isUp;
    std::function<void()> close;
  };
  std::vector<BackLayer> backLayers;
  // Besides the layers, something that keeps the menu from being bare (a panel about
  // to open by itself, the loading panel sliding away); set by the scene.
  std::function<bool()> menuBusy;

  // The back key: closes what is on top; true when something took the key.
  bool CloseTopLayer();
  // The name of the topmost layer that is up, or null.
  const char* TopLayer() const;
  // The menu with nothing over it: no panel, no advert, no toast, nothing about to open.
  static bool IsMenuBare();
  // True in the launch that first stored "INIT" (the very first one).
  bool IsFirstLaunch() const { return firstLaunch_; }

  // The player leaves a song's download (the loading panel's Cancel, the back key): the
  // transfer stops, nothing of it is kept and the menu returns. False when no download
  // is under way.
  bool CancelLoading();
  bool CanCancelLoading() const { return cancellable_; }

  // Loads a song and plays it as menu music (the menu's preview button).
  void PlayMusicBackground(std::shared_ptr<SongData> song);

  void BtnGift_OnClick();
  void BtnSetting_OnClick();
  engine::Coroutine TakeSSAndShare();

  // The screen state machine's own subscriber (the first one).
  void UIManager_UIStateChanged(UIState s, UIState o);

  // Start-up loading: profile, catalog (server, else the shipped copy), merge, menu.
  engine::Coroutine LoadingData();
  // Game loading: the song's audio, its tempo, the level; then PREPLAY (or back to IDLE).
  engine::Coroutine LoadingGame(std::shared_ptr<SongData> song, bool isFirstPlay);

  // Where screenshots go: Tovo in the player's Pictures folder (as the desktop names it).
  static std::string ScreenshotFolder();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Subscribe() { UIStateChanged.Subscribe(this, &UIManager::UIManager_UIStateChanged); }
  void EnterIdle(UIState o);
  bool toldCannotSave_ = false;
  // Where this launch kept a stored profile that could not be read; told once, then cleared.
  std::string keptProfileCopy_;
  bool toldOutOfRoom_ = false;
  bool firstLaunch_ = false;
  // The game loading under way and its audio fetch, while the player may still leave it.
  engine::CoroutineHandle loadingRoutine_;
  engine::CoroutineHandle fetchRoutine_;
  bool cancellable_ = false;
  bool loadingCancelled_ = false;
  void SetCancellable(bool on);
  engine::Coroutine PlayMusicRoutine(std::shared_ptr<SongData> song);
  // The beat ticks an own song's level is built from, or none when it plays on its tempo.
  static std::optional<BeatData> BeatsForLevel(const SongData& song);
};

}  // namespace tovo
