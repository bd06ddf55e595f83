#pragma once

#include <limits>

namespace engine {

// What the advert service knows of the moment when an interstitial is asked for.
struct InterstitialFacts {
  // The player's very first session with the game: it is for playing.
  bool firstSession = false;
  // A screen no advert may cover is up (the daily reward).
  bool protectedScreen = false;
  // Real seconds since an advert of any kind was last on screen, and since the last interstitial.
  double sinceAnyAdvert = std::numeric_limits<double>::infinity();
  double sinceInterstitial = std::numeric_limits<double>::infinity();
  // Since the last game over the player took a continue (paid with coins or an advert).
  bool continueTaken = false;
  // The last game over finished the song.
  bool songCompleted = false;
};

// The gaps the rules keep, in real seconds.
struct InterstitialGaps {
  double afterAnyAdvert = 120;
  double betweenInterstitials = 240;
};

// Why no interstitial may show now, in a few words for the log; nullptr when one may.
const char* InterstitialRefusal(const InterstitialGaps& gaps, const InterstitialFacts& facts);

}  // namespace engine
