/*
 * Opens a libsndfile writer on a memory buffer, feeds it the samples in chunks and returns the
 * finished bytes. The Sink functions play the part of the file; they share one MemorySink, which
 * libsndfile hands back to them as the user pointer. The stream is complete only once sf_close has
 * run, so the serial is rewritten after that.
 */
#include "OggVorbisEncoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "OggPages.h"

namespace songgen {
namespace {

// libsndfile writes through these callbacks into a growing byte buffer.
struct MemorySink {
  std::vector<uint8_t> bytes;
  // Next byte to read or write. A seek may put it past the end of bytes; the next write then fills
  // the gap with zeros.
  sf_count_t position = 0;
};

sf_count_t SinkLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemorySink*>(user)->bytes.size());
}

sf_count_t SinkSeek(sf_count_t offset, int whence, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = sink->position;
  if (whence == SEEK_END) base = static_cast<sf_count_t>(sink->bytes.size());
  if (base + offset < 0) return -1;
  sink->position = base + offset;
  return sink->position;
}

sf_count_t SinkRead(void* out, sf_count_t count, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  const auto size = static_cast<sf_count_t>(sink->bytes.size());
  if (count <= 0 || sink->position >= size) return 0;
  const sf_count_t n = std::min(count, size - sink->position);
  std::memcpy(out, sink->bytes.data() + sink->position, static_cast<size_t>(n));
  sink->position += n;
  return n;
}

sf_count_t SinkWrite(const void* data, sf_count_t count, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  if (count <= 0) return 0;
  const auto end = static_cast<size_t>(sink->position + count);
  // Writes inside the buffer overwrite it and grow it only as far as needed: 20 bytes at position
  // 90 of 100 make the size 110.
  if (sink->bytes.size() < end) sink->bytes.resize(end);
  std::memcpy(sink->bytes.data() + sink->position, data, static_cast<size_t>(count));
  sink->position += count;
  return count;
}

sf_count_t SinkTell(void* user) { return static_cast<MemorySink*>(user)->position; }

}  // namespace

std::vector<uint8_t> OggVorbisEncoder::Encode(const std::vector<float>& samples,
                                              const Options& options, std::string& error) {
  // Testing the channel count first keeps the modulo from dividing by zero.
  if (options.channels < 1 || samples.size() % static_cast<size_t>(options.channels) != 0) {
    error = "samples do not fill whole frames";
    return {};
  }
  SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
  MemorySink sink;
  SF_INFO info{};
  info.samplerate = options.sampleRate;
  info.channels = options.channels;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
  if (file == nullptr) {
    // There is no handle to ask after a failed open, so the library's general error is read.
    error = sf_strerror(nullptr);
    return {};
  }
  double quality = std::clamp(options.quality, 0.0, 1.0);
  // The quality must be set before the first samples are written, as the encoder is set up by
  // then.
  sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  if (!options.title.empty()) sf_set_string(file, SF_STR_TITLE, options.title.c_str());

  const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / options.channels;
  constexpr sf_count_t kChunk = 8192;
  for (sf_count_t done = 0; done < frames;) {
    // The last chunk may be short: 20000 frames go out as 8192, 8192 and 3616.
    const sf_count_t n = std::min(kChunk, frames - done);
    const sf_count_t wrote = sf_writef_float(file, samples.data() + done * options.channels, n);
    if (wrote != n) {
      // The message has to be fetched before sf_close, which ends the handle's life.
      error = sf_strerror(file);
      sf_close(file);
      return {};
    }
    done += n;
  }
  if (sf_close(file) != 0) {
    error = "the encoder could not finish the stream";
    return {};
  }
  if (!OggPages::SetSerial(sink.bytes, options.serial)) {
    error = "the encoder wrote something other than Ogg pages";
    return {};
  }
  // A member of a local is not moved implicitly on return, so without std::move the whole buffer
  // would be copied.
  return std::move(sink.bytes);
}

}  // namespace songgen
