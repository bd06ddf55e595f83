#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace engine {
class AudioStreamDecoder;
}

namespace tovo {

// The beats found in a piece of audio.
struct BeatTrack {
  std::vector<double> beats;  // beat times in seconds from the start of the clip, increasing
  double confidence = 0.0;    // 0..1: how steady and clear the pulse is
  double bpm = 0.0;           // the main tempo found (median beat interval), 0 if none
};

// Turns any audio into the times of its musical beats (quarter notes), so a song
// without beat ticks of its own can be played on its beats like a catalog song.
class BeatTracker {
 public:
  // Below this confidence the song has no pulse worth following, and the game
  // builds its level from one steady tempo instead.
  static constexpr double kMinConfidence = 0.2;

  // Threads the analysis may use; 0 uses every core. The beats are the same to the
  // last bit whatever the count.
  static std::atomic<int> threadCount;

  // Whether the beats come from the learned beat activation (the default, when the game
  // has a usable network) rather than from the onsets. The onsets still give the beats of
  // a song in which the network hears no pulse but the onsets plainly do.
  static std::atomic<bool> learned;

  // Thread-safe and deterministic; any rate and channel count (mixed to mono first).
  static BeatTrack Track(const engine::AudioClip& clip);
  static BeatTrack Track(std::span<const float> interleaved, int channels, int frequency);
  // The same beats, read from the decoder's place to its end a chunk at a time: only the
  // onset envelopes are kept, never the song.
  static BeatTrack Track(engine::AudioStreamDecoder& decoder);
  // A song file read so; nothing, with the reason in `why`, when it cannot be read.
  static std::optional<BeatTrack> TrackFile(const std::filesystem::path& path, std::string& why);
};

}  // namespace tovo
