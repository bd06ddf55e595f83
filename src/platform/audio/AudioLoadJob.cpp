/*
 * Runs each decode on a detached thread and lets the owner poll it through atomics. The factories
 * fill a State, Launch counts it as pending and starts the thread, and Run writes the result
 * before raising `done`. The job object and the thread share the State, so either may finish
 * first. Settle, called from both sides, takes the job off the pending count.
 */
#include "platform/audio/AudioLoadJob.h"

#include <system_error>
#include <thread>

#include "platform/audio/AudioStreamDecoder.h"
#include "platform/engine/PendingWork.h"

namespace engine {
namespace {

std::atomic<int> pendingJobs{0};

}  // namespace

struct AudioLoadJob::State {
  std::filesystem::path path;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  bool fromFile = false;
  bool streamed = false;
  bool checkOnly = false;
  std::string name;

  DecodeWatch watch;
  DecodeResult result;  // written by the job's thread before `done`
  std::atomic<bool> done{false};
  std::atomic<bool> settled{false};

  // Stops counting as pending, once, when the decode ends or its owner lets it go.
  void Settle() {
    // The thread and the destructor can both get here; the exchange lets only the first through,
    // so the count drops by one, not two.
    if (!settled.exchange(true, std::memory_order_acq_rel)) {
      pendingJobs.fetch_sub(1, std::memory_order_release);
      PendingWork::Remove();
    }
  }
  // Opens the file as a stream: its shape and length, and proof that it holds audio.
  DecodeResult OpenStream() {
    DecodeResult opened;
    std::unique_ptr<AudioStreamDecoder> decoder = AudioStreamDecoder::Open(path, opened.status, opened.reason, &watch);
    if (!decoder) return opened;
    // The decoder served only to learn the song's shape: it is closed on return, and playback
    // opens the path again.
    opened.clip = AudioClip::Streamed(name, path, decoder->frames(), decoder->channels(), decoder->frequency());
    if (!opened.clip) {
      opened.status = DecodeStatus::Unsupported;
      opened.reason = "unusable clip shape";
    }
    return opened;
  }
  void Run() {
    // `streamed` must be tested first, since StreamFile sets `fromFile` as well. Null bytes fall
    // through to the last case even for a check, so they are not dereferenced.
    DecodeResult decoded = streamed ? OpenStream()
                           : fromFile ? AudioDecoder::ReadFile(path, name, &watch)
                                    : bytes && checkOnly ? AudioDecoder::Check(bytes->data(), bytes->size(), name, &watch)
                                    : bytes   ? AudioDecoder::Read(bytes->data(), bytes->size(), name, &watch)
                                              : AudioDecoder::Read(nullptr, 0, name, &watch);
    bytes.reset();
    result = std::move(decoded);
    // The release store pairs with the acquire in isDone(): whoever sees true also sees the whole
    // of `result`, which is not written again.
    done.store(true, std::memory_order_release);
    Settle();
  }
};

std::shared_ptr<AudioLoadJob> AudioLoadJob::FromFile(std::filesystem::path path, std::string name) {
  auto state = std::make_shared<State>();
  state->path = std::move(path);
  state->fromFile = true;
  state->name = std::move(name);
  return Launch(std::move(state));
}

std::shared_ptr<AudioLoadJob> AudioLoadJob::StreamFile(std::filesystem::path path, std::string name) {
  auto state = std::make_shared<State>();
  state->path = std::move(path);
  state->fromFile = true;
  state->streamed = true;
  state->name = std::move(name);
  return Launch(std::move(state));
}

std::shared_ptr<AudioLoadJob> AudioLoadJob::FromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string name) {
  auto state = std::make_shared<State>();
  state->bytes = std::move(bytes);
  state->name = std::move(name);
  return Launch(std::move(state));
}

std::shared_ptr<AudioLoadJob> AudioLoadJob::CheckBytes(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                      std::string name) {
  auto state = std::make_shared<State>();
  state->bytes = std::move(bytes);
  state->checkOnly = true;
  state->name = std::move(name);
  return Launch(std::move(state));
}

std::shared_ptr<AudioLoadJob> AudioLoadJob::Launch(std::shared_ptr<State> state) {
  // Counted before the thread exists: a quick decode could otherwise settle first and take the
  // count to -1.
  pendingJobs.fetch_add(1, std::memory_order_relaxed);
  PendingWork::Add();
  try {
    // The thread holds the state, so a job dropped midway never leaves it dangling.
    std::thread([state] { state->Run(); }).detach();
  } catch (const std::system_error& e) {
    // Run never executes in this case, so its last steps are done here and the caller gets a job
    // that is already done, with a failure to read.
    state->result.status = DecodeStatus::OutOfMemory;
    state->result.reason = std::string("cannot start a decoding thread: ") + e.what();
    state->done.store(true, std::memory_order_release);
    state->Settle();
  }
  return std::shared_ptr<AudioLoadJob>(new AudioLoadJob(std::move(state)));
}

AudioLoadJob::AudioLoadJob(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Does not wait for the thread. It asks the decode to cancel and stops counting the job at once,
// so PendingCount() can reach 0 while a cancelled decode is still winding down.
AudioLoadJob::~AudioLoadJob() {
  state_->watch.cancel.store(true, std::memory_order_relaxed);
  state_->Settle();
}

bool AudioLoadJob::isDone() const { return state_->done.load(std::memory_order_acquire); }

float AudioLoadJob::progress() const {
  if (isDone()) return 1.0f;
  const int64_t total = state_->watch.inputBytes.load(std::memory_order_relaxed);
  // Until a total is known the share reads 0; after that, 300 of 1200 bytes gives 0.25.
  if (total <= 0) return 0.0f;
  const int64_t consumed = state_->watch.consumed.load(std::memory_order_relaxed);
  return static_cast<float>(std::min(1.0, static_cast<double>(consumed) / static_cast<double>(total)));
}

int64_t AudioLoadJob::consumedBytes() const { return state_->watch.consumed.load(std::memory_order_relaxed); }

// Polling early yields a default DecodeResult, not the one the thread may be writing.
const DecodeResult& AudioLoadJob::result() const {
  static const DecodeResult kNotYet;
  return isDone() ? state_->result : kNotYet;
}

int AudioLoadJob::PendingCount() { return pendingJobs.load(std::memory_order_acquire); }

}  // namespace engine
