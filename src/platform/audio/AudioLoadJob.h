#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"

namespace engine {

// A decode on a thread of its own, polled by the game once per frame: reading its state
// takes no lock and never waits. The clip is handed over only once it is complete, so
// nothing plays samples that are still being written. Dropping the job cancels it; a
// job stuck in a read (a dead network drive) holds only its own thread.
class AudioLoadJob {
 public:
  // Reads the file (a plain file only) and decodes it.
  static std::shared_ptr<AudioLoadJob> FromFile(std::filesystem::path path, std::string name);
  // Opens the file (a plain file only) as a song played from its file: the clip is
  // streamed (AudioClip::Streamed), its length counted, its first frames decoded.
  static std::shared_ptr<AudioLoadJob> StreamFile(std::filesystem::path path, std::string name);
  // The bytes are shared, not copied; the job lets go of them once decoded.
  static std::shared_ptr<AudioLoadJob> FromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string name);
  // Decodes the bytes through only to check them (AudioDecoder::Check): no clip is made,
  // and the memory it takes does not grow with the song.
  static std::shared_ptr<AudioLoadJob> CheckBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string name);

  ~AudioLoadJob();
  AudioLoadJob(const AudioLoadJob&) = delete;
  AudioLoadJob& operator=(const AudioLoadJob&) = delete;

  bool isDone() const;
  // Share of the encoded bytes decoded, 0 to 1; exactly 1 once done.
  float progress() const;
  // Encoded bytes decoded so far: grows while the decode moves.
  int64_t consumedBytes() const;
  // Valid once done.
  const DecodeResult& result() const;

  // Jobs started and neither finished nor dropped.
  static int PendingCount();

 private:
  struct State;
  explicit AudioLoadJob(std::shared_ptr<State> state);
  static std::shared_ptr<AudioLoadJob> Launch(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace engine
