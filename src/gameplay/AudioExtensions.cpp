/*
 * Cuts a stretch of seconds out of one clip into a new clip with the same channels and frequency;
 * the times become frame counts, and a span that cannot be cut is refused before anything is
 * created.
 */
#include "gameplay/AudioExtensions.h"

#include "platform/engine/Log.h"

namespace tovo {

namespace {
constexpr float kMaxFrames = 1e10f;
}  // namespace

std::shared_ptr<engine::AudioClip> AudioExtensions::MakeSubclip(
    const std::shared_ptr<engine::AudioClip>& clip, float start, float stop) {
  if (!clip) {
    engine::Log::Write("MakeSubclip: no clip");
    return nullptr;
  }
  const int frequency = clip->frequency();
  const int channels = clip->channels();
  const float span = (stop - start) * static_cast<float>(frequency);
  const float offset = static_cast<float>(frequency) * start;
  // Also refuses NaN and spans too long to be memory.
  if (!(span >= 1.0f && span < kMaxFrames) || !(offset >= 0.0f)) {
    engine::Log::Format("MakeSubclip: nothing to cut from {} to {} s of \"{}\"", start, stop, clip->name());
    return nullptr;
  }
  auto sub = engine::AudioClip::Create(clip->name() + "-sub", static_cast<int64_t>(span), channels,
                                      frequency);
  if (!sub) return nullptr;
  // A start past the end is held to the clip's frame count, which also bounds the cast: 2 s at
  // 44100 Hz starts at frame 88200.
  const int64_t from = offset < static_cast<float>(clip->frames()) ? static_cast<int64_t>(offset) : clip->frames();
  clip->GetData(sub->data(), from);
  return sub;
}

}  // namespace tovo
