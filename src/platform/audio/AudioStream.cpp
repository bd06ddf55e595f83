/*
 * Decodes a song ahead of its reader into a ring buffer, on a worker thread. The buffer holds
 * stream frames from start_ up to start_ + count_, each at index frame % capacity_; the worker
 * appends at the end, Release drops from the start and Peek copies without removing. Stream frames
 * keep counting through the repeats of a looping song, and the worker maps them back into the
 * file. One mutex guards these fields but is let go while decoding, so reading what is buffered
 * does not wait for the decoder.
 */
#include "platform/audio/AudioStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/audio/AudioStreamDecoder.h"
#include "platform/engine/Log.h"

namespace engine {
namespace {

// How long a reader on a virtual clock waits for a worker that has stopped moving.
constexpr auto kWaitLimit = std::chrono::seconds(10);

}  // namespace

AudioStream::AudioStream(std::shared_ptr<AudioClip> clip)
    : clip_(std::move(clip)),
      channels_(clip_->channels()),
      capacity_(std::max<int64_t>(int64_t{4} * kChunkFrames,
                                  static_cast<int64_t>(kAheadSeconds * clip_->frequency()))) {
  // A failed setup still leaves an object that can be called: with ended_ set and nothing
  // buffered, Peek gives 0 without waiting.
  if (!ring_.Reserve(static_cast<size_t>(capacity_) * channels_)) {
    failure_ = "out of memory for the song's stream";
    ended_ = true;
    return;
  }
  ring_.SetSize(static_cast<size_t>(capacity_) * channels_);
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    failure_ = std::string("no thread for the song's stream: ") + e.what();
    ended_ = true;
  }
}

AudioStream::~AudioStream() {
  watch_.cancel.store(true, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot check it, miss the notify and then sleep for good.
    stop_ = true;
  }
  wake_.notify_all();
  filled_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AudioStream::SeekTo(int64_t frame) {
  frame = std::max<int64_t>(0, frame);
  {
    std::lock_guard lock(mutex_);
    // A move within the buffer keeps the frames ahead: with 1000 up to 1500 held, a seek to 1200
    // leaves 300. The end stays at 1500, so a chunk being decoded still fits on.
    if (frame >= start_ && frame <= start_ + count_) {
      count_ -= frame - start_;
      start_ = frame;
    } else {
      start_ = frame;
      count_ = 0;
      // Marks a chunk now being decoded as stale, so the worker drops it.
      ++generation_;
      seekPending_ = true;
      // A seek revives a stream that reached the song's end, but not one that failed.
      ended_ = !failure_.empty();
    }
  }
  wake_.notify_all();
}

void AudioStream::SetLoop(bool loop) {
  {
    std::lock_guard lock(mutex_);
    if (loop_.exchange(loop, std::memory_order_relaxed) == loop) return;
    // A stream that stopped at the song's end goes on from its start.
    if (loop && failure_.empty()) ended_ = false;
  }
  wake_.notify_all();
}

int64_t AudioStream::Peek(int64_t from, int64_t count, float* out, bool wait) {
  count = std::min<int64_t>(count, kChunkFrames);
  std::unique_lock lock(mutex_);
  if (wait) {
    filled_.wait_for(lock, kWaitLimit, [&] {
      return stop_ || ended_ || from < start_ || from + count <= start_ + count_;
    });
  }
  if (from < start_ || from >= start_ + count_) return 0;
  const int64_t n = std::min(count, start_ + count_ - from);
  const int64_t at = from % capacity_;
  // The run may wrap: with a capacity of 100, 30 frames from slot 90 come as 10, then 20 from slot
  // 0.
  const int64_t first = std::min(n, capacity_ - at);
  const float* ring = ring_.data();
  std::memcpy(out, ring + at * channels_, static_cast<size_t>(first * channels_) * sizeof(float));
  if (first < n) {
    std::memcpy(out + first * channels_, ring, static_cast<size_t>((n - first) * channels_) * sizeof(float));
  }
  return n;
}

void AudioStream::Release(int64_t frame) {
  bool freed = false;
  {
    std::lock_guard lock(mutex_);
    if (frame > start_) {
      // Never drops more than is decoded, so the buffer's end, where the worker appends, does not
      // move.
      const int64_t dropped = std::min(frame - start_, count_);
      start_ += dropped;
      count_ -= dropped;
      freed = dropped > 0;
    }
  }
  if (freed) wake_.notify_one();
}

bool AudioStream::EndedBy(int64_t frame) const {
  std::lock_guard lock(mutex_);
  // ended_ alone is not enough, since the last decoded frames may still be unread.
  return ended_ && frame >= start_ + count_;
}

std::string AudioStream::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void AudioStream::Run() {
  DecodeStatus status = DecodeStatus::Ok;
  std::string why;
  std::unique_ptr<AudioStreamDecoder> decoder = AudioStreamDecoder::Open(clip_->streamPath(), status, why, &watch_);
  // The ring was sized from the clip's channels, and positions are timed by its frequency, so a
  // file that now differs is refused.
  if (decoder && (decoder->channels() != channels_ || decoder->frequency() != clip_->frequency())) {
    why = fmt::format("the file changed: {} channels at {} Hz", decoder->channels(), decoder->frequency());
    decoder.reset();
  }
  if (!decoder && watch_.cancel.load(std::memory_order_relaxed)) return;  // the stream is going
  if (!decoder) {
    if (why.empty()) why = "the song cannot be read";
    // Said here, on the worker: the source goes silent and stops, and nothing else would tell.
    Log::Format("AudioStream: cannot play \"{}\": {}", clip_->name(), why);
  }
  std::unique_lock lock(mutex_);
  if (!decoder) {
    failure_ = why;
    ended_ = true;
    filled_.notify_all();
    return;
  }
  const int64_t length = clip_->frames();
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * channels_);
  for (;;) {
    // Waits for room for a full chunk. Only this thread adds frames, so the room is still there
    // after the decode.
    wake_.wait(lock, [&] { return stop_ || seekPending_ || (!ended_ && count_ + kChunkFrames <= capacity_); });
    if (stop_) return;
    seekPending_ = false;
    if (ended_) continue;
    const uint64_t generation = generation_;
    const int64_t at = start_ + count_;
    const bool loop = loop_.load(std::memory_order_relaxed);
    if (length <= 0 || (!loop && at >= length)) {
      ended_ = true;
      filled_.notify_all();
      continue;
    }
    lock.unlock();

    // Frame 2300 of a looping 1000-frame song is song frame 300. The chunk stops at the song's
    // end, so the next one begins at frame 0.
    const int64_t songFrame = at % length;
    const int64_t wanted = std::min<int64_t>(kChunkFrames, length - songFrame);
    int64_t got = 0;
    // Reading straight on needs no seek; a failed seek counts as nothing read.
    if (decoder->position() == songFrame || decoder->Seek(songFrame)) got = decoder->Read(chunk.data(), wanted);
    bool end = false;
    if (got < wanted) {
      // The file ends (or breaks) before its length: a looping song is padded with
      // silence to its length, so its loop keeps its place.
      if (loop) {
        std::fill(chunk.begin() + got * channels_, chunk.begin() + wanted * channels_, 0.0f);
        got = wanted;
      } else {
        end = true;
      }
    } else if (!loop && songFrame + got >= length) {
      end = true;
    }

    lock.lock();
    // The generation also catches a seek that left the buffer's end at the same frame. Dropping a
    // chunk leaves the decoder elsewhere, which the position test above puts right on the next
    // round.
    if (generation != generation_ || start_ + count_ != at) continue;  // a seek came meanwhile
    float* ring = ring_.data();
    const int64_t slot = at % capacity_;
    const int64_t first = std::min(got, capacity_ - slot);
    std::memcpy(ring + slot * channels_, chunk.data(), static_cast<size_t>(first * channels_) * sizeof(float));
    if (first < got) {
      std::memcpy(ring, chunk.data() + first * channels_, static_cast<size_t>((got - first) * channels_) * sizeof(float));
    }
    count_ += got;
    if (end) ended_ = true;
    filled_.notify_all();
  }
}

}  // namespace engine
