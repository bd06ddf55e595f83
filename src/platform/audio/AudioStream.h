#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/SampleBuffer.h"

namespace engine {

// The frames of a streamed clip a few seconds ahead of where its source plays: a worker
// thread of the stream's own decodes the file in chunks into a ring, the mixer takes
// them out. Seeking drops the ring and refills it from the new place; a source at rest
// keeps its ring full, so a song restarted from where it rests plays at once.
//
// Frames are counted on from a seek without wrapping: while looping, frame n of the
// stream is frame n mod length() of the song (a song that decodes short is padded with
// silence to its length, one that decodes long is cut there), so positions stay steady
// across the loop.
class AudioStream {
 public:
  static constexpr double kAheadSeconds = 4.0;
  // Frames decoded at a time, and the most one Peek may ask for.
  static constexpr int kChunkFrames = 4096;

  // Starts the worker, which opens the clip's file. The clip must be streamed.
  explicit AudioStream(std::shared_ptr<AudioClip> clip);
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  const AudioClip& clip() const { return *clip_; }
  int64_t length() const { return clip_->frames(); }

  // Any thread. The next frames come from `frame`; what the ring holds from there on is
  // kept, everything else is dropped and decoded again.
  void SeekTo(int64_t frame);
  // Whether the stream goes on from the song's start when it reaches its end.
  void SetLoop(bool loop);

  // Mixer thread. Copies up to `count` (at most kChunkFrames) frames from stream frame
  // `from` into `out`; returns how many were there. With `wait` it waits for the worker
  // (as long as it keeps decoding) so that a device on a virtual clock always mixes the
  // same frames.
  int64_t Peek(int64_t from, int64_t count, float* out, bool wait);
  // Frames before `frame` are not needed again: their room goes to the worker.
  void Release(int64_t frame);
  // The stream has ended (without looping) at or before `frame`: nothing comes after.
  bool EndedBy(int64_t frame) const;

  // Why the file could not be played, once the worker has given up on it; empty while
  // it plays. Any thread.
  std::string failure() const;
  // The ring's capacity in frames.
  int64_t capacity() const { return capacity_; }

 private:
  void Run();

  std::shared_ptr<AudioClip> clip_;
  const int channels_;
  const int64_t capacity_;
  SampleBuffer ring_;
  std::atomic<bool> loop_{false};
  // Cancelled as the stream goes: a long MP3's frames being counted stop at once.
  DecodeWatch watch_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;   // the worker: room, a seek, or the end
  std::condition_variable filled_; // a waiting reader: frames arrived
  int64_t start_ = 0;              // stream frame of the first frame held
  int64_t count_ = 0;              // frames held
  uint64_t generation_ = 0;        // bumped by every seek that drops the ring
  bool seekPending_ = true;
  bool ended_ = false;             // the worker reached the end, not looping
  bool stop_ = false;
  std::string failure_;
  std::thread worker_;
};

}  // namespace engine
