#pragma once

#include <memory>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace engine {

// The game's own sounds, synthesised at start-up (nothing is shipped or
// downloaded): the button click, the coin chime, the game-over fall, the reward
// arpeggio and the calm menu loop.
class SoundBank {
 public:
  static constexpr int kRate = 48000;
  static constexpr double kMusicBpm = 100.0;
  static constexpr int kMusicBars = 8;

  // Renders every clip: well under 100 ms in an optimised build, about a second
  // in a sanitised debug build.
  static SoundBank Generate();
  // One bank per process, rendered on first use; scenes built again and again
  // (tests) share it. The clips are never written after rendering.
  static const SoundBank& Shared();

  // By name: "button", "coin", "gameOver", "rewarded", "defaultMusic"; nullptr otherwise.
  std::shared_ptr<AudioClip> Get(std::string_view name) const;

  std::shared_ptr<AudioClip> button;
  std::shared_ptr<AudioClip> coin;
  std::shared_ptr<AudioClip> gameOver;
  std::shared_ptr<AudioClip> rewarded;
  // Loops seamlessly: kMusicBars bars of four beats at kMusicBpm.
  std::shared_ptr<AudioClip> defaultMusic;
};

}  // namespace engine
