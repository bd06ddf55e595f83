#include "gameplay/LandingProbe.h"

#include <algorithm>
#include <cmath>

#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"

namespace tovo {

void LandingProbe::LateUpdate() {
  if (!player || !GameCore::instance) return;
  if (GameCore::GameState() != GameState::Playing) {
    running_ = false;
    seen_ = -1;
    return;
  }
  const int landed = player->currentIndex - 1;
  if (landed == seen_ || landed < 0) return;
  const MapStateList& beats = GameCore::AllBeats();
  if (landed >= static_cast<int>(beats.size())) return;
  const MapState& tile = *beats[static_cast<size_t>(landed)];
  Landing l;
  l.index = landed;
  l.loop = tile.loop;
  l.overshoot = player->landedOvershoot;
  l.resync = !running_ || tile.isEnd;
  l.tileTime = static_cast<float>(player->songAt);
  // Where the player heard the song at the landing: the ball's clock has run on from
  // the beat by jumpElapsed since, and so has the music (if they keep together).
  double heard = 0.0;
  if (SpectrumHelper* music = SpectrumHelper::instance; music && music->HeardTime(heard)) {
    l.musicTime = heard - static_cast<double>(player->jumpElapsed);
  }
  if (landings.size() < landings.capacity()) landings.push_back(l);
  seen_ = landed;
  running_ = true;
}

LandingProbe::Sync LandingProbe::Summarize() const {
  Sync s;
  for (const Landing& l : landings) {
    if (l.resync || l.musicTime < 0) continue;
    const double err = std::fabs(l.musicTime - l.tileTime) * 1000.0;
    const double late = l.overshoot * 1000.0;
    ++s.count;
    s.meanMs += err;
    s.maxMs = std::max(s.maxMs, err);
    s.meanLateMs += late;
    s.maxLateMs = std::max(s.maxLateMs, late);
  }
  if (s.count > 0) {
    s.meanMs /= s.count;
    s.meanLateMs /= s.count;
  }
  return s;
}

}  // namespace tovo
