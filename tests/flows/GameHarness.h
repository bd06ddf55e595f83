#pragma once

#include "app/AppOptions.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/GameScene.h"
#include "data/GameData.h"
#include "data/SongData.h"
#include "data/UserData.h"
#include "platform/engine/Input.h"
#include "support/LoopbackServer.h"
#include "ui/UIState.h"

namespace engine {
class Button;
class Engine;
class GameObject;
class NullAudioDevice;
class ScriptedAdProvider;
}  // namespace engine

namespace tovo {
class AutoplayDriver;
class PlayerManager;
class RunDirector;
class UISongView;
}  // namespace tovo

namespace flows {

// The whole game, headless: a data folder of its own with the real preference store in
// it, an engine on a fixed-step virtual clock, a renderer that draws nothing, the null
// audio device advanced with the clock, scripted adverts, and a loopback content server
// that serves a short catalog and its songs. It plays by touches and button taps the way
// a player does, and can quit and start the game again on the same data folder.
class GameHarness {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  struct Options {
    // The autoplay driver steers the ball; without it nothing touches the game but the test.
    bool autoplay = true;
    // The game's shared random stream is seeded with this at every launch.
    uint64_t seed = 1;
    // The rate prompt's chances; the flows keep it shut unless they test it.
    float rateChanceAtStart = 0.0f;
    float rateChanceAtIdle = 0.0f;
  };

  struct StateChange {
    tovo::UIState state, previous;
    double time;  // unscaled game seconds since launch
  };

  GameHarness();
  explicit GameHarness(Options options);
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  // --- content and network (set before Launch, or at any time for what the server serves) ---
  testsupport::LoopbackServer& server() { return *server_; }
  std::string BaseUrl() const;
  // Serves `catalog` as /dravel.json and the click track for each of its songs whose
  // audio lies under /audio/ on this server.
  void ServeCatalog(const tovo::GameData& catalog);
  // The catalog address the next launch fetches; the loopback /dravel.json by default.
  void SetCatalogUrl(std::string url) { catalogUrl_ = std::move(url); }
  // An address on this machine where nothing listens: every connection is refused.
  static std::string RefusedUrl(const std::string& path);
  // No network at all (as the game's --offline).
  void SetOffline(bool offline);
  // Holding frames to real time while a request is pending (on by default). Off only
  // where no answer is awaited, so virtual time may race ahead of the network.
  void SetPacing(bool on) { pacing_ = on; }
  Options& options() { return options_; }
  const std::filesystem::path& folder() const { return folder_; }

  // --- lifecycle ---
  // Opens the store in the data folder and builds the scene, as the game does at start.
  void Launch();
  // Tears everything down the way the game does when it quits.
  void Shutdown();
  void Relaunch();
  bool running() const { return engine_ != nullptr; }
  // The game binary's run director, as `--headless --autoplay --song CODE --runs N` installs it.
  tovo::RunDirector* InstallDirector(std::string song, int runs);
  tovo::RunDirector* InstallDirector(tovo::AppOptions options);

  // --- time ---
  // One frame: the engine's tick, the audio device's share of it, network pacing.
  void Tick();
  // Ticks until `done` holds (true) or `maxGameSeconds` pass (false).
  bool RunUntil(const std::function<bool()>& done, double maxGameSeconds);
  void RunFor(double gameSeconds);
  // Waits in real time without running a frame, so the game's clock and its time-outs
  // stand still, until `done` holds (true) or `maxRealSeconds` pass (false): for what
  // the network must have done before the game may look again.
  bool AwaitWithoutFrames(const std::function<bool()>& done, double maxRealSeconds = 30.0);
  // How many log lines so far contain `line`.
  int LogCount(std::string_view line) const;
  bool RunUntilState(tovo::UIState s, double maxGameSeconds);
  double Now() const;  // unscaled game seconds since launch
  // Called after every frame the harness runs (observers of the ball, for example).
  void SetFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }

  // --- input ---
  // Press and release over the centre of `button` (two frames).
  bool Tap(engine::Button* button);
  // A named button somewhere under `root` (an active one), or null.
  static engine::Button* FindButton(engine::GameObject* root, std::string_view name);
  // Press and release on the playfield (the touch panel takes it).
  void TapScreen();
  // The player's first touch of a run: once the loading panel has slid away, a tap on the
  // playfield. True when the run started (PLAY).
  bool StartRun();
  // The key goes down for one frame and comes up on the next.
  void PressKey(engine::Key key);

  // --- the menu ---
  // The list cell showing the song, scrolled into view; null when it has no row.
  tovo::UISongView* SongCell(std::string_view code);
  // Taps the play button of the song's row.
  bool TapPlay(std::string_view code);
  std::shared_ptr<tovo::SongData> Song(std::string_view code) const;
  // Codes of the profile's list, in order.
  std::vector<std::string> ListCodes() const;

  // The daily reward opens by itself three seconds after a launch on a new day, over
  // everything; the player claims it. Returns the coins it paid (0 when it never opened).
  int ClaimDailyReward(double maxGameSeconds = 5.0);

  // --- a run ---
  // Taps the song's play button and waits for its level to be ready (PREPLAY).
  bool PlaySong(std::string_view code, double maxGameSeconds = 15.0);
  tovo::PlayerManager* player() const;
  // Turns the autoplay driver's steering on or off; off, the ball keeps its line and
  // falls at the first tile off it.
  void SetSteering(bool on);
  // Stops steering and waits for the game-over screen to be up.
  bool Fall(double maxGameSeconds = 10.0);

  // --- the game-over screen ---
  // Taps a button of the game-over screen once it shows (within `maxGameSeconds`) and the
  // screen's slide-in is done.
  bool TapGameOver(std::string_view buttonName, double maxGameSeconds = 7.0);
  // The named button when it is showing (active) on the game-over screen, else null.
  engine::Button* GameOverButton(std::string_view buttonName) const;

  // --- observation ---
  const tovo::GameScene& scene() const { return *scene_; }
  engine::Engine& engine() { return *engine_; }
  tovo::AutoplayDriver* autoplay() const;
  std::shared_ptr<engine::ScriptedAdProvider> ads() const { return ads_; }
  tovo::UIState State() const;
  const std::vector<StateChange>& changes() const { return changes_; }
  // The time of the first arrival in `s` from `from` (any when nullopt) at or after `since`.
  std::optional<double> TimeOf(tovo::UIState s, std::optional<tovo::UIState> from = std::nullopt,
                               double since = 0) const;
  // The loading panel's two lines, each time they changed.
  struct LoadingText {
    std::string content, sub;
    double time;
  };
  const std::vector<LoadingText>& loadingTexts() const { return loadingTexts_; }
  std::string LoadingContent() const;
  std::string LoadingSub() const;
  bool LoadingVisible() const;
  std::string Toast() const;
  const std::vector<std::string>& toasts() const { return toasts_; }
  const std::vector<std::string>& log() const { return log_; }
  bool Logged(std::string_view line) const;
  // When the line was first written (unscaled game seconds of the launch it came in).
  std::optional<double> LoggedAt(std::string_view line) const;
  // The profile as stored in the preference store now.
  tovo::UserData Stored() const;
  // What a process killed this instant would leave: the store file read through a
  // connection of its own, so changes not yet committed are not seen.
  std::map<std::string, std::string> Durable() const;
  tovo::UserData DurableProfile() const;
  // Recent states and log lines, for failure messages.
  std::string Describe() const;

 private:
  void Record();

  Options options_;
  std::filesystem::path folder_;
  std::unique_ptr<testsupport::LoopbackServer> server_;
  std::string catalogUrl_;
  bool offline_ = false;
  bool pacing_ = true;
  std::function<void()> frameHook_;

  std::unique_ptr<engine::Engine> engine_;
  engine::NullAudioDevice* device_ = nullptr;
  std::shared_ptr<engine::ScriptedAdProvider> ads_;
  std::unique_ptr<tovo::GameScene> scene_;

  std::vector<StateChange> changes_;
  std::vector<LoadingText> loadingTexts_;
  std::vector<std::string> toasts_;
  std::vector<std::string> log_;
  std::vector<double> logTimes_;
};

}  // namespace flows
