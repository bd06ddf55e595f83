#pragma once

#include <memory>

#include "platform/audio/AudioClip.h"

namespace tovo {

// Clip utilities the game keeps at hand.
class AudioExtensions {
 public:
  // A new clip named after the source plus "-sub", holding `start` to `stop` seconds
  // of it. nullptr (with a log line) without a clip or for an empty or reversed span.
  static std::shared_ptr<engine::AudioClip> MakeSubclip(const std::shared_ptr<engine::AudioClip>& clip,
                                                        float start, float stop);
};

}  // namespace tovo
