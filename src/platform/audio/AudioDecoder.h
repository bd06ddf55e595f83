#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace engine {

// What became of a decode.
enum class DecodeStatus {
  Ok,
  NoData,       // nothing to decode
  NotAudio,     // the bytes hold no audio this game reads
  Unsupported,  // audio of a shape the game cannot play (channels, rate)
  TooLong,      // past the duration cap or the memory cap
  OutOfMemory,
  Unreadable,   // the file could not be read
  Cancelled,
};

const char* DecodeStatusName(DecodeStatus status);

// Shared between a decode and whoever watches it from another thread.
struct DecodeWatch {
  // Encoded bytes the decoder has consumed so far, of `inputBytes`.
  std::atomic<int64_t> consumed{0};
  std::atomic<int64_t> inputBytes{0};
  // Set to stop the decode at its next read.
  std::atomic<bool> cancel{false};
};

struct DecodeResult {
  std::shared_ptr<AudioClip> clip;  // present with Ok only
  DecodeStatus status = DecodeStatus::NoData;
  std::string reason;  // in plain words, empty with Ok
  // The stream decoded to the length its own header promised (and, for Ogg, reached its
  // last page). False means the bytes were cut short, as a dropped connection leaves them.
  bool whole = true;
};

// Turns encoded audio into clips: MP3, Ogg Vorbis/Opus, FLAC, WAV and whatever else
// libsndfile reads. The format is told from the bytes, never from the name, because
// cached songs all carry the same extension whatever they hold. MP3 and Ogg Vorbis go
// through their own libraries, which decode them faster than libsndfile does.
//
// Samples are written straight into the clip's memory, once; a long MP3 or Vorbis song
// is split over a few threads. A stream longer than the
// duration cap, or whose clip would pass the memory cap, is refused as TooLong.
//
// Read and ReadFile are safe on any thread and write no log line; Decode and DecodeFile
// log failures and are for the main thread and tools.
class AudioDecoder {
 public:
  static constexpr double kDefaultMaxSeconds = 30.0 * 60.0;
  static constexpr int64_t kDefaultMaxClipBytes = int64_t{768} << 20;
  // Largest file ReadFile takes.
  static constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

  static void SetMaxSeconds(double seconds);
  static double MaxSeconds();
  static void SetMaxClipBytes(int64_t bytes);
  static int64_t MaxClipBytes();
  // Threads one long MP3 or Ogg Vorbis song is split over, each decoding its own stretch
  // into its own part of the clip; 0 (the default) picks up to four by the machine.
  static void SetThreads(int threads);

  static DecodeResult Read(const uint8_t* bytes, size_t size, std::string name, DecodeWatch* watch = nullptr);
  // Decodes the bytes through as Read does, in memory of a fixed size, and keeps nothing:
  // the result has no clip, and tells whether the stream holds audio (status) and came
  // whole (`whole`), with the same reasons and caps (but the clip's memory cap) as Read.
  static DecodeResult Check(const uint8_t* bytes, size_t size, std::string name, DecodeWatch* watch = nullptr);
  // Reads a plain file (never a pipe or a device) and decodes it.
  static DecodeResult ReadFile(const std::filesystem::path& path, std::string name, DecodeWatch* watch = nullptr);

  // nullptr and a log line when the bytes hold no decodable audio; `why` (when
  // given) receives the reason in plain words.
  static std::shared_ptr<AudioClip> Decode(const uint8_t* bytes, size_t size, std::string name,
                                           std::string* why = nullptr);
  static std::shared_ptr<AudioClip> DecodeFile(const std::filesystem::path& path,
                                               std::string* why = nullptr);

 private:
  static DecodeResult ReadBytes(const uint8_t* bytes, size_t size, std::string name, DecodeWatch* watch,
                                bool checkOnly);
};

}  // namespace engine
