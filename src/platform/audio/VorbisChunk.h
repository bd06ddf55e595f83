#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>

namespace engine {

// One read of up to `frames` frames (at most 4096) of an open Vorbis stream of `channels`
// channels at `rate` Hz, interleaved into `out`. Returns the frames read: 0 at the end of
// the stream, on an error, or where a chained stream changes its shape (it is cut there).
long ReadVorbisChunk(OggVorbis_File& vf, int channels, long rate, float* out, int64_t frames);

}  // namespace engine
