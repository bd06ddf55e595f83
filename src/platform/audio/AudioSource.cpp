/*
 * Keeps one source's playback state and adds its sound to the mix. The main thread changes the
 * state and the mixer calls MixInto, both under the mixer's lock. Clips held in memory are
 * rendered directly; streamed ones go through MixStream, which first copies decoded frames into a
 * window. A jump in position must come with SeekStream and BreakStretch, or the stream and
 * TimeAtMixerFrame would go on from the old place. The stream's own lock is taken inside the
 * mixer's, never the other way round.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/VoiceRenderer.h"

namespace engine {
namespace {

// NaN and negative values read as 0.
float Limit(float value, float high) { return value > 0.0f ? std::min(value, high) : 0.0f; }

}  // namespace

AudioSource::AudioSource() : AudioSource(Audio::Mixer()) {}

// Registering comes last, once the members hold their initial values, because the device thread
// may mix the source from then on.
AudioSource::AudioSource(AudioMixer& mixer) : mixer_(mixer) { mixer_.Register(this); }

AudioSource::~AudioSource() { mixer_.Unregister(this); }

void AudioSource::SeekStream() {
  // From the frame before the position: the resampler reads one frame behind.
  if (stream_) stream_->SeekTo(static_cast<int64_t>(position_ >> VoiceRenderer::kFractionBits) - 1);
}

std::shared_ptr<AudioClip> AudioSource::clip() const {
  std::lock_guard lock(mixer_.mutex_);
  return clip_;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  std::unique_ptr<AudioStream> stream;
  std::vector<float> window;
  // clip() takes the mixer's lock itself, so this comparison has to come before the lock below:
  // the mutex is not recursive. A null clip is never `same`, which lets SetClip(nullptr) clear the
  // source.
  const bool same = clip && clip == this->clip();
  if (clip && clip->streamed() && !same) {
    // Built before locking, since allocating and starting the worker would hold up the mixer.
    stream = std::make_unique<AudioStream>(clip);
    window.resize(static_cast<size_t>(AudioStream::kChunkFrames) * clip->channels());
  }
  std::unique_lock lock(mixer_.mutex_);
  if (!same) {
    clip_.swap(clip);
    // The old stream moves into a local because its destructor joins the worker, which may be busy
    // decoding.
    stream_.swap(stream);
    window_.swap(window);
    if (stream_) stream_->SetLoop(loop_);
  }
  position_ = 0;
  state_ = State::Stopped;
  BreakStretch();
  SeekStream();
  lock.unlock();
  // The previous clip and stream, if this was their last holder, are freed here, outside
  // the lock.
}

void AudioSource::Play() {
  std::lock_guard lock(mixer_.mutex_);
  if (state_ == State::Playing) {
    position_ = 0;
    SeekStream();
  }
  state_ = State::Playing;
  shotsPaused_ = false;
  BreakStretch();
}

void AudioSource::Stop() {
  std::lock_guard lock(mixer_.mutex_);
  state_ = State::Stopped;
  position_ = 0;
  SeekStream();
  for (Voice& v : shots_) v.active = false;
  shotsPaused_ = false;
  BreakStretch();
}

void AudioSource::Pause() {
  std::lock_guard lock(mixer_.mutex_);
  if (state_ == State::Playing) state_ = State::Paused;
  shotsPaused_ = true;
  BreakStretch();
}

void AudioSource::UnPause() {
  std::lock_guard lock(mixer_.mutex_);
  if (state_ == State::Paused) state_ = State::Playing;
  shotsPaused_ = false;
  BreakStretch();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!clip) return;
  std::unique_lock lock(mixer_.mutex_);
  // The first idle slot wins; if none is idle, the highest position does. With all busy at frames
  // 5, 9, 9 and the rest lower, slot 1 is replaced.
  int slot = 0;
  for (int i = 0; i < kMaxOneShots; ++i) {
    if (!shots_[i].active) {
      slot = i;
      break;
    }
    if (shots_[i].position > shots_[slot].position) slot = i;
  }
  // Leaves the slot's former clip in the parameter, to be let go after the unlock.
  shotClips_[slot].swap(clip);
  Voice& v = shots_[slot];
  v.clip = shotClips_[slot].get();
  v.position = 0;
  v.gain = Limit(volumeScale, 1.0f);
  v.active = true;
  shotsPaused_ = false;
  lock.unlock();
}

double AudioSource::time() const {
  std::lock_guard lock(mixer_.mutex_);
  if (!clip_) return 0.0;
  double frames = static_cast<double>(position_) / static_cast<double>(VoiceRenderer::kOne);
  // A looping stream counts on past the song's end.
  if (stream_ && clip_->frames() > 0) frames = std::fmod(frames, static_cast<double>(clip_->frames()));
  return frames / clip_->frequency();
}

void AudioSource::SetTime(double seconds) {
  std::lock_guard lock(mixer_.mutex_);
  if (!clip_) return;
  // NaN and negative times become 0, and times past the end become the end. Half a second at 44100
  // Hz is frame 22050.
  const double frames = clip_->frequency() * (seconds > 0.0 ? seconds : 0.0);
  const double end = static_cast<double>(clip_->frames());
  position_ = static_cast<uint64_t>(
      std::llround(std::min(frames, end) * static_cast<double>(VoiceRenderer::kOne)));
  BreakStretch();
  SeekStream();
}

int64_t AudioSource::timeSamples() const {
  std::lock_guard lock(mixer_.mutex_);
  const auto frame = static_cast<int64_t>(position_ >> VoiceRenderer::kFractionBits);
  // A looping stream at frame 2500 of a 1000-frame clip reports 500.
  return stream_ && clip_ && clip_->frames() > 0 ? frame % clip_->frames() : frame;
}

void AudioSource::SetTimeSamples(int64_t frame) {
  std::lock_guard lock(mixer_.mutex_);
  if (!clip_) return;
  const int64_t clamped = std::clamp<int64_t>(frame, 0, clip_->frames());
  position_ = static_cast<uint64_t>(clamped) << VoiceRenderer::kFractionBits;
  BreakStretch();
  SeekStream();
}

float AudioSource::pitch() const {
  std::lock_guard lock(mixer_.mutex_);
  return pitch_;
}

void AudioSource::SetPitch(float pitch) {
  std::lock_guard lock(mixer_.mutex_);
  const float limited = Limit(pitch, kMaxPitch);
  // Setting the same pitch again keeps the stretch, so a caller may do it every frame without
  // making TimeAtMixerFrame return false.
  if (limited != pitch_) BreakStretch();
  pitch_ = limited;
}

float AudioSource::volume() const {
  std::lock_guard lock(mixer_.mutex_);
  return volume_;
}

void AudioSource::SetVolume(float volume) {
  std::lock_guard lock(mixer_.mutex_);
  volume_ = Limit(volume, 1.0f);
}

bool AudioSource::loop() const {
  std::lock_guard lock(mixer_.mutex_);
  return loop_;
}

void AudioSource::SetLoop(bool loop) {
  std::lock_guard lock(mixer_.mutex_);
  loop_ = loop;
  if (stream_) stream_->SetLoop(loop);
}

bool AudioSource::isPlaying() const {
  std::lock_guard lock(mixer_.mutex_);
  return state_ == State::Playing;
}

int AudioSource::oneShotsPlaying() const {
  std::lock_guard lock(mixer_.mutex_);
  return static_cast<int>(
      std::count_if(shots_.begin(), shots_.end(), [](const Voice& v) { return v.active; }));
}

// Extrapolates in a straight line from where the stretch began. If it began at mixer frame 1000
// and clip frame 0 with a step of kOne / 2, mixer frame 1480 is clip frame 240, or 0.01 s at 24000
// Hz.
bool AudioSource::TimeAtMixerFrame(double frame, double& seconds) const {
  std::lock_guard lock(mixer_.mutex_);
  // The negated comparison refuses a NaN frame as well as one before the stretch.
  if (state_ != State::Playing || !clip_ || stretchFrame_ < 0 || !(frame >= static_cast<double>(stretchFrame_))) {
    return false;
  }
  const double step = static_cast<double>(stretchStep_) / static_cast<double>(VoiceRenderer::kOne);
  double at = static_cast<double>(stretchPosition_) / static_cast<double>(VoiceRenderer::kOne) +
              (frame - static_cast<double>(stretchFrame_)) * step;
  const double length = static_cast<double>(clip_->frames());
  if (loop_ && length > 0) {
    at = std::fmod(at, length);
  } else if (at >= length) {
    return false;  // the clip has run out by then
  }
  seconds = at / clip_->frequency();
  return true;
}

// Plays the stream in blocks: releases what is behind, peeks the frames the block needs and
// renders them from the window. Needs the mixer's lock, a clip, a stream and a step above 0, which
// it divides by.
void AudioSource::MixStream(float* out, int frames, uint64_t step, int64_t firstFrame) {
  constexpr uint64_t kOne = VoiceRenderer::kOne;
  const int channels = clip_->channels();
  const bool wait = mixer_.waitsForStreams();
  // Stream frames past which nothing plays: a looping stream goes on for ever.
  const int64_t end = loop_ ? INT64_MAX : clip_->frames();
  // Output frames per block, so that the frames one block reads fit the window.
  const uint64_t reach = static_cast<uint64_t>(AudioStream::kChunkFrames - 8) * kOne;
  // At a step of 2 × kOne a block is half of kChunkFrames - 8 output frames. The minimum of one
  // keeps the loop moving at very high steps.
  const int most = static_cast<int>(std::clamp<uint64_t>(reach / step, 1, static_cast<uint64_t>(frames)));
  int done = 0;
  while (done < frames) {
    const int block = std::min(most, frames - done);
    const auto first = static_cast<int64_t>(position_ >> VoiceRenderer::kFractionBits);
    const auto last = static_cast<int64_t>((position_ + step * static_cast<uint64_t>(block - 1)) >>
                                           VoiceRenderer::kFractionBits);
    // The resampler reads one frame before and two after each position.
    const int64_t from = std::max<int64_t>(0, first - 1);
    // An exclusive bound: first = 100 and last = 150 ask for frames 99 to 152, 54 in all, unless
    // the song ends sooner.
    const int64_t upto = std::min(last + 3, end);
    stream_->Release(from);
    const int64_t got = from < upto ? stream_->Peek(from, upto - from, window_.data(), wait) : 0;
    // Tells a song that is over from frames that are merely late: only late frames hold the
    // position.
    const bool atEnd = from + got >= end || stream_->EndedBy(from + got);
    if (got < upto - from && !atEnd) {
      // Not decoded yet: hold the position, so the song's time is what was heard.
      BreakStretch();
      return;
    }
    if (stretchFrame_ < 0 || step != stretchStep_) {
      stretchFrame_ = firstFrame + done;
      stretchPosition_ = position_;
      stretchStep_ = step;
    }
    // Render counts from the window's start, so the position is rebased to `from` and shifted back
    // afterwards. `from` is never past the position, so the subtraction cannot wrap.
    uint64_t relative = position_ - (static_cast<uint64_t>(from) << VoiceRenderer::kFractionBits);
    // Looping is off here because the window is not the whole song; the stream's frame numbers
    // already run on through the repeats.
    const int n = VoiceRenderer::Render(window_.data(), got, channels, relative, step, false, volume_,
                                        out + 2 * static_cast<size_t>(done), block);
    position_ = relative + (static_cast<uint64_t>(from) << VoiceRenderer::kFractionBits);
    done += n;
    // The song ran out inside this block. Seeking the stream back lets the worker decode the
    // opening ahead of the next Play().
    if (n < block) {
      state_ = State::Stopped;
      position_ = 0;
      BreakStretch();
      SeekStream();
      return;
    }
  }
}

// The clip and the one-shots are independent: shots go on after the clip stops, sharing the
// source's pitch and volume. A step of 0 mixes nothing but keeps the position and the playing
// state.
void AudioSource::MixInto(float* out, int frames, int deviceRate, int64_t firstFrame) {
  if (state_ == State::Playing && clip_ && stream_) {
    const uint64_t step = VoiceRenderer::Step(pitch_, clip_->frequency(), deviceRate);
    if (step > 0) MixStream(out, frames, step, firstFrame);
  } else if (state_ == State::Playing && clip_) {
    const uint64_t step = VoiceRenderer::Step(pitch_, clip_->frequency(), deviceRate);
    if (step > 0) {
      if (stretchFrame_ < 0 || step != stretchStep_) {
        stretchFrame_ = firstFrame;
        stretchPosition_ = position_;
        stretchStep_ = step;
      }
      const int done = VoiceRenderer::Render(*clip_, position_, step, loop_, volume_, out, frames);
      if (done < frames) {
        state_ = State::Stopped;
        position_ = 0;
        BreakStretch();
      }
    }
  }
  if (shotsPaused_) return;
  for (Voice& v : shots_) {
    if (!v.active) continue;
    const uint64_t step = VoiceRenderer::Step(pitch_, v.clip->frequency(), deviceRate);
    if (step == 0) continue;
    const int done =
        VoiceRenderer::Render(*v.clip, v.position, step, false, volume_ * v.gain, out, frames);
    // Only the flag is cleared; shotClips_ keeps the clip until the slot is used again, so nothing
    // is freed on the device thread.
    if (done < frames) v.active = false;
  }
}

}  // namespace engine
