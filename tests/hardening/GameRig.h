#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppOptions.h"
#include "app/GameScene.h"
#include "data/GameData.h"
#include "ui/UIState.h"

namespace engine {
class Engine;
class NullAudioDevice;
}  // namespace engine

namespace tovo {
class RunDirector;
}

namespace hardening {

// The whole game in this process, as the binary builds it but headless: the real
// preference store in a data folder, a fixed-step virtual clock, a renderer that draws
// nothing and the null audio device. Frames are timed in real time, so a test can see a
// frame that waited on the network.
class GameRig {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  GameRig();
  ~GameRig();
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

  // `options` as the command line would give them; headless, data folder and native
  // helpers are set here.
  void Launch(const std::filesystem::path& dataDir, tovo::AppOptions options);
  void Shutdown();

  void Tick();
  bool RunUntil(const std::function<bool()>& done, double maxGameSeconds);
  bool RunUntilState(tovo::UIState s, double maxGameSeconds);
  double Now() const;  // unscaled game seconds since launch

  // The real-time length of the longest frame since the last reset, in milliseconds.
  double LongestFrameMs() const { return longestFrameMs_; }
  void ResetFrameWatch() { longestFrameMs_ = 0; }

  // Taps the song's play button the way the menu does.
  bool Play(std::string_view code);

  tovo::RunDirector* director() const { return director_; }
  const std::vector<std::string>& log() const { return log_; }
  bool Logged(std::string_view line) const;
  bool LoggedStart(std::string_view prefix) const;
  std::string LastLines(size_t n) const;

  // A catalog of one short click-track song per code, its audio at `baseUrl`/audio/<code>.
  static tovo::GameData ShortCatalog(const std::string& baseUrl, const std::vector<std::string>& codes);
  static const std::string& ShortSong();

 private:
  std::unique_ptr<engine::Engine> engine_;
  engine::NullAudioDevice* device_ = nullptr;
  std::unique_ptr<tovo::GameScene> scene_;
  tovo::RunDirector* director_ = nullptr;
  double longestFrameMs_ = 0;
  std::vector<std::string> log_;
};

}  // namespace hardening
