/*
 * Produces test audio in memory: a sine generator, and an encoder that runs float samples through
 * libsndfile into a byte vector. The library does its file access through five callbacks, which
 * treat a Sink as a growable file with a read/write position. Encode owns that Sink for the length
 * of one call and reports failure as an empty vector.
 */
#include "EncodedAudio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace audiotest {
namespace {

struct Sink {
  std::vector<uint8_t> bytes;
  sf_count_t position = 0;
};

sf_count_t Length(void* user) {
  return static_cast<sf_count_t>(static_cast<Sink*>(user)->bytes.size());
}

// An unknown whence counts from the start. A target before the start fails and leaves the position
// alone, while one past the end is accepted.
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<Sink*>(user);
  sf_count_t base = whence == SEEK_CUR   ? s->position
                    : whence == SEEK_END ? static_cast<sf_count_t>(s->bytes.size())
                                         : 0;
  if (base + offset < 0) return -1;
  s->position = base + offset;
  return s->position;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const sf_count_t size = static_cast<sf_count_t>(s->bytes.size());
  // Past the end the difference is negative, and the clamp turns it into a read of zero bytes.
  const sf_count_t n = std::clamp<sf_count_t>(size - s->position, 0, count);
  if (n > 0) std::memcpy(out, s->bytes.data() + s->position, static_cast<size_t>(n));
  s->position += n;
  return n;
}

sf_count_t Write(const void* in, sf_count_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const size_t end = static_cast<size_t>(s->position + count);
  // The buffer only grows, so going back to rewrite a header keeps the data behind it.
  if (s->bytes.size() < end) s->bytes.resize(end);
  std::memcpy(s->bytes.data() + s->position, in, static_cast<size_t>(count));
  s->position += count;
  return count;
}

sf_count_t Tell(void* user) { return static_cast<Sink*>(user)->position; }

}  // namespace

std::vector<uint8_t> Encode(const std::vector<float>& samples, int channels, int frequency,
                            int format) {
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  Sink sink;
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = frequency;
  info.format = format;
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
  if (sf == nullptr) return {};
  // Samples that do not fill a whole frame are dropped; channels must not be zero.
  const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
  const sf_count_t written = sf_writef_float(sf, samples.data(), frames);
  // Closing comes before the bytes are used because libsndfile may finish the header and flush
  // data only then.
  sf_close(sf);
  if (written != frames) return {};
  return sink.bytes;
}

std::vector<float> Sine(double seconds, double hz, int channels, int frequency) {
  const size_t frames = static_cast<size_t>(std::llround(seconds * frequency));
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    // A peak of 0.5 leaves headroom, and each channel gets the same value.
    const float v = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * i / frequency));
    for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
  }
  return out;
}

}  // namespace audiotest
