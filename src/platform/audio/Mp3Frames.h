#pragma once

#include <mpg123.h>

#include <cstdint>

namespace engine {

// Reads up to `frames` frames of float samples in the stream's own shape (`rate`,
// `channels`) into `out`. Damage is stepped over: what only looks like a frame of another
// shape inside it (a burst of garbage holds many) is decoded and dropped, and the song goes
// on where its own frames resume. `more` turns false at the stream's end, or once another
// shape has gone on for longer than damage does (a chained file of another kind).
int64_t ReadMp3Frames(mpg123_handle* mh, long rate, int channels, float* out, int64_t frames, bool& more);

}  // namespace engine
