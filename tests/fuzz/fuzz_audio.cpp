// Audio decoding from memory, as a downloaded or cached song reaches it: any bytes
// give a clip or a refusal, and a clip is a shape the mixer can play.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SilenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  auto clip = engine::AudioDecoder::Decode(data, size, "fuzz.mp3", &why);
  if (!clip) {
    fuzzsupport::Check(!why.empty(), "a refused decode gives no reason");
    return 0;
  }
  fuzzsupport::Check(clip->channels() >= 1 && clip->channels() <= engine::AudioClip::kMaxChannels &&
                         clip->frequency() >= engine::AudioClip::kMinFrequency &&
                         clip->frequency() <= engine::AudioClip::kMaxFrequency && clip->samples() > 0,
                     "a decoded clip has a shape the mixer cannot play");
  fuzzsupport::Check(clip->length() > 0.0, "a decoded clip has no length");
  return 0;
}
