#pragma once

#include <vector>

#include "platform/engine/Behaviour.h"

namespace tovo {

class PlayerManager;

// Watches the ball's landings and where the song was at each, for the developer tool,
// the tests and the benchmarks. It only reads.
class LandingProbe : public engine::Behaviour {
 public:
  struct Landing {
    int index = 0;
    int loop = 0;
    float tileTime = 0;      // the tile's beat within its own loop of the song
    double musicTime = -1;   // where the song was heard at the landing instant; -1 when not known
    float overshoot = 0;     // song seconds the landing was spotted after its beat
    bool resync = false;     // first hop of a run or a loop's end: the song (re)started here
  };

  PlayerManager* player = nullptr;
  std::vector<Landing> landings;

  explicit LandingProbe(size_t capacity = 4096) { landings.reserve(capacity); }
  void Clear() { landings.clear(); }

  struct Sync {
    int count = 0;
    double meanMs = 0, maxMs = 0;       // |music − beat| at the landing instant
    double meanLateMs = 0, maxLateMs = 0;  // how late the frame that spotted it came
  };
  // Over the landings that did not restart the song.
  Sync Summarize() const;

 protected:
  void LateUpdate() override;

 private:
  int seen_ = -1;
  bool running_ = false;
};

}  // namespace tovo
