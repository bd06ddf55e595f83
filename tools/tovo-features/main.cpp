// tovo-features [--activation] FILE OUT: writes the log-mel frames the learned beat
// activation hears in a music file, for training it: two little-endian int32 (frames,
// bands), one float64 (frames per second), then frames x bands float32. With
// --activation, the shipped network's activation instead: bands is 1.
#include <cstdio>
#include <cstdint>
#include <string>

#include "analysis/BeatActivation.h"
#include "analysis/LogMelFrames.h"
#include "analysis/MonoMix.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Log.h"

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  const bool activation = argc == 4 && std::string(argv[1]) == "--activation";
  if (activation) ++argv;
  if (argc != 3 + (activation ? 1 : 0)) {
    std::fprintf(stderr, "usage: tovo-features [--activation] FILE OUT\n");
    return 2;
  }
  std::string why;
  const auto clip = engine::AudioDecoder::DecodeFile(argv[1], &why);
  if (!clip) {
    std::fprintf(stderr, "tovo-features: %s: cannot read audio: %s\n", argv[1], why.c_str());
    return 1;
  }
  const tovo::MonoMix mono = tovo::MonoMix::Mix(clip->data(), clip->channels(), clip->frequency());
  tovo::LogMelFrames mel = tovo::LogMelFrames::Compute(mono.samples, mono.frequency);
  int32_t bands = tovo::LogMelFrames::kBands;
  if (activation) {
    const tovo::BeatActivation* net = tovo::BeatActivation::Shipped();
    if (!net) {
      std::fprintf(stderr, "tovo-features: the shipped beat activation is unusable\n");
      return 1;
    }
    mel.values = net->Compute(mel);
    bands = 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "tovo-features: %s: cannot write\n", argv[2]);
    return 1;
  }
  const int32_t head[2] = {mel.frames, bands};
  bool ok = std::fwrite(head, sizeof head, 1, out) == 1 && std::fwrite(&mel.frameRate, sizeof mel.frameRate, 1, out) == 1;
  ok = ok && std::fwrite(mel.values.data(), sizeof(float), mel.values.size(), out) == mel.values.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::fprintf(stderr, "tovo-features: %s: write failed\n", argv[2]);
  return ok ? 0 : 1;
}
