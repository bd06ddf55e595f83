#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace tovo {

// Content helper of the game scene. Here: the two ways a song's beat timeline is made
// (times in seconds from the start of the song).
class DataHelper : public engine::Behaviour {
 public:
  static DataHelper* instance;

  // From a tempo, laid over the current song clip's length. `minNote` receives the
  // beat period used (infinite for tempo 0).
  static std::vector<float> BpmToList(int bpm, float& minNote);
  // From beat ticks in milliseconds, counted from `start`; a tick closer than 0.2 s to
  // the one accepted before it (or to the start) is dropped.
  static std::vector<float> LongsToList(int64_t start, const std::vector<int64_t>& list);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tovo
