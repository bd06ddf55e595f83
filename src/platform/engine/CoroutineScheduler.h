#pragma once

#include <coroutine>
#include <cstdint>
#include <vector>

#include "platform/engine/Coroutine.h"

namespace engine {

class Behaviour;

// Runs every started step sequence of one engine. Sequences are resumed in the
// coroutine phase of the frame (frame, seconds and real-second waits) or after the
// frame is drawn (end-of-frame waits). Storage is reused, so steady running
// allocates nothing.
class CoroutineScheduler {
 public:
  CoroutineScheduler();
  ~CoroutineScheduler();

  CoroutineHandle Start(Coroutine routine, Behaviour* owner);
  void Stop(CoroutineHandle handle);
  void StopAllOwnedBy(const Behaviour* owner);
  void StopAll();
  bool IsRunning(CoroutineHandle handle) const;
  int RunningCount() const { return running_; }

  void ResumeDue(int64_t frame, double time, double unscaledTime);
  void ResumeEndOfFrame();

  // Used by the awaitables while a sequence is running.
  enum class Wait : uint8_t { None, Frame, Seconds, Realtime, EndOfFrame, Routine };
  void SuspendCurrent(Wait wait, double value, CoroutineHandle target = {});
  bool StartChildOfCurrent(Coroutine& child);
  bool IsDone(CoroutineHandle handle) const { return !IsRunning(handle); }

 private:
  struct Record {
    std::coroutine_handle<> frame;
    Behaviour* owner = nullptr;
    uint32_t generation = 1;
    bool live = false;
    bool running = false;        // inside resume() right now
    bool stopRequested = false;  // stop asked while running: destroyed when it suspends
    bool finishing = false;      // being torn down: never resumed again
    Wait wait = Wait::None;
    double until = 0;
    int64_t frameDue = 0;
    CoroutineHandle waitFor{};
    CoroutineHandle parent{};
  };

  CoroutineHandle Register(std::coroutine_handle<> frame, Behaviour* owner, CoroutineHandle parent);
  void Resume(uint32_t index);
  void Finish(uint32_t index);
  void WakeWaitersOf(CoroutineHandle ended);
  Record* Find(CoroutineHandle h);
  const Record* Find(CoroutineHandle h) const;
  CoroutineHandle HandleOf(uint32_t index) const { return {index, records_[index].generation}; }

  std::vector<Record> records_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> stack_;  // sequences being resumed, innermost last
  int running_ = 0;
  int64_t frame_ = 0;
  double time_ = 0, unscaledTime_ = 0;
};

}  // namespace engine
