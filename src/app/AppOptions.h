#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tovo {

// What the game was asked to do on its command line.
struct AppOptions {
  int width = 540, height = 960;
  bool fullscreen = false;
  std::string dataDir;
  std::string catalogUrl;
  bool offline = false;
  bool headless = false;
  bool realtime = false;
  double audioClock = 0;   // > 0: a silent test device whose clock runs at this × the wall clock
  std::optional<uint64_t> seed;
  std::string screenshotDir;
  bool autoplay = false;
  std::string song;        // with --autoplay: the catalog code to play from the menu
  int runs = 1;
  // With --autoplay: stop steering after this many landings of a run (-1: never stop);
  // after a continue the driver steers to the end again.
  int autoplayMissAfter = -1;
  // With --autoplay: take the continue a game over offers, 4.5 s into the offer, by
  // watching the advert ("ad") or paying coins ("coins"); empty: never.
  std::string autoplayContinue;
  // The game's page that "Rate now" opens (also $TOVO_RATE_URL); the built-in one when empty.
  std::string rateUrl;
  std::string playFile;    // developer path: straight into a level of this file
  // A scripted session of keys and a software gamepad (see InputTape); empty: none.
  std::string inputTape;
  bool noAds = false;
  bool noNative = false;
  bool tour = false;
  bool timing = false;     // print wall-clock times of start-up and game loading, quit at PREPLAY
  double maxSeconds = 0;   // headless safety stop in game seconds (0 = default)
  // When the process began (the options are read first thing), for start-up timing.
  std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
  bool help = false;
  bool version = false;

  // nullopt with `error` set when the arguments are wrong.
  static std::optional<AppOptions> Parse(int argc, const char* const* argv, std::string& error);
  static const char* Usage();
};

}  // namespace tovo
