#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/AudioDecoder.h"

namespace engine {

// A song read from its file a piece at a time: MP3 through libmpg123, Ogg Vorbis through
// libvorbisfile, everything else through libsndfile, the format told from the bytes. It
// holds only the decoders' own state, never the file or the decoded song, so a song's
// memory does not grow with its length. It seeks to any frame; a damaged stretch of an
// MP3 is stepped over to the next frame that reads.
//
// One decoder serves one reader at a time; any thread, no log lines.
class AudioStreamDecoder {
 public:
  virtual ~AudioStreamDecoder() = default;

  // Null with `status` and `why` set when the file cannot be read, holds no audio this
  // game plays, or is longer than AudioDecoder::MaxSeconds(). `watch` (optional) is asked
  // for cancellation while a long MP3's frames are counted.
  static std::unique_ptr<AudioStreamDecoder> Open(const std::filesystem::path& path, DecodeStatus& status,
                                                  std::string& why, DecodeWatch* watch = nullptr);

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // The song's length in frames, as its frames or its header tell it; a damaged file
  // may end sooner.
  int64_t frames() const { return frames_; }
  // Frame the next Read starts at.
  int64_t position() const { return position_; }

  // Up to `frames` interleaved frames into `out`; fewer only at the end (0 after it).
  int64_t Read(float* out, int64_t frames);
  // Moves to `frame` (clamped to the length); false when the stream cannot move there,
  // and then the next Read returns nothing.
  bool Seek(int64_t frame);

 protected:
  AudioStreamDecoder() = default;
  virtual int64_t ReadFrames(float* out, int64_t frames) = 0;
  virtual bool SeekFrame(int64_t frame) = 0;

  int channels_ = 0;
  int frequency_ = 0;
  int64_t frames_ = 0;

 private:
  int64_t position_ = 0;
  bool broken_ = false;
};

}  // namespace engine
