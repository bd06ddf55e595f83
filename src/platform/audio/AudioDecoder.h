#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace engine {

// Turns encoded audio into clips: MP3, Ogg Vorbis/Opus, FLAC, WAV and whatever
// else libsndfile reads. The format is told from the bytes, never from the name,
// because cached songs all carry the same extension whatever they hold.
class AudioDecoder {
 public:
  // nullptr and a log line when the bytes hold no decodable audio; `why` (when
  // given) receives the reason in plain words.
  static std::shared_ptr<AudioClip> Decode(const uint8_t* bytes, size_t size, std::string name,
                                           std::string* why = nullptr);
  static std::shared_ptr<AudioClip> DecodeFile(const std::filesystem::path& path,
                                               std::string* why = nullptr);
};

}  // namespace engine
