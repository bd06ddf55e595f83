/*
 * Pulls one block of decoded audio from a Vorbis stream and turns the decoder's separate channel
 * arrays into interleaved samples.
 */
#include "platform/audio/VorbisChunk.h"

#include <algorithm>

namespace engine {

long ReadVorbisChunk(OggVorbis_File& vf, int channels, long rate, float* out, int64_t frames) {
  int section = 0;
  float** pcm = nullptr;
  // Starting at OV_HOLE makes the loop read at least once.
  long n = OV_HOLE;
  // A hole (lost pages) is skipped: the read goes on after it.
  while (n == OV_HOLE) n = ov_read_float(&vf, &pcm, static_cast<int>(std::min<int64_t>(4096, frames)), &section);
  if (n <= 0) return 0;
  const vorbis_info* link = ov_info(&vf, section);
  // Checked before anything is written, because the caller's frame layout in out assumes this
  // channel count.
  if (!link || link->channels != channels || link->rate != rate) return 0;
  if (channels == 2) {
    const float* left = pcm[0];
    const float* right = pcm[1];
    for (long i = 0; i < n; ++i) {
      out[2 * i] = left[i];
      out[2 * i + 1] = right[i];
    }
  } else {
    for (int c = 0; c < channels; ++c) {
      const float* in = pcm[c];
      for (long i = 0; i < n; ++i) out[i * channels + c] = in[i];
    }
  }
  return n;
}

}  // namespace engine
