#include "platform/audio/Mp3Frames.h"

namespace engine {
namespace {

// Samples of a foreign shape dropped before the stream is taken to have changed for good.
constexpr int64_t kMostForeignSamples = 10 * 48000;

}  // namespace

int64_t ReadMp3Frames(mpg123_handle* mh, long rate, int channels, float* out, int64_t frames, bool& more) {
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(channels);
  int64_t got = 0;
  int64_t foreign = 0;
  bool own = true;
  more = true;
  while (got < frames) {
    size_t bytes = 0;
    // Foreign samples land where the song's next ones go and are written over.
    const int r = mpg123_read(mh, out + got * channels, static_cast<size_t>(frames - got) * frameBytes, &bytes);
    if (own) {
      got += static_cast<int64_t>(bytes / frameBytes);
    } else {
      foreign += static_cast<int64_t>(bytes / sizeof(float));
      if (foreign > kMostForeignSamples) {
        more = false;
        return got;
      }
    }
    if (r == MPG123_OK) continue;
    if (r == MPG123_NEW_FORMAT) {
      long newRate = 0;
      int newChannels = 0, newEncoding = 0;
      mpg123_getformat(mh, &newRate, &newChannels, &newEncoding);
      own = newRate == rate && newChannels == channels && newEncoding == MPG123_ENC_FLOAT_32;
      if (own) foreign = 0;
      continue;
    }
    more = false;  // MPG123_DONE, or damage past all searching
    return got;
  }
  return got;
}

}  // namespace engine
