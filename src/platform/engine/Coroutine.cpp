/*
 * Links co_await to the scheduler of the current engine. An awaitable stores a wait kind, and for
 * the two timed waits a deadline, on the sequence being resumed; control then falls back to the
 * scheduler, which resumes the sequence later. Awaiting an unstarted Coroutine runs it as a child,
 * while awaiting a handle waits for a sequence started before.
 */
#include "platform/engine/Coroutine.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace engine {

// Rethrows only to learn the type. Because nothing leaves this function, the coroutine goes on to
// its final suspend point, where the scheduler sees done() and finishes it like a normal end.
void Coroutine::promise_type::unhandled_exception() noexcept {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Log::Write(std::string("step sequence ended by an error: ") + e.what());
  } catch (...) {
    Log::Write("step sequence ended by an unknown error");
  }
}

Coroutine& Coroutine::operator=(Coroutine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Coroutine::~Coroutine() {
  if (handle_) handle_.destroy();
}

// False lets the parent continue without suspending, as when the child ended within its first
// step.
bool Coroutine::await_suspend(std::coroutine_handle<>) {
  return Engine::Current().scheduler().StartChildOfCurrent(*this);
}

bool CoroutineHandle::IsRunning() const {
  return generation != 0 && Engine::HasCurrent() && Engine::Current().scheduler().IsRunning(*this);
}

bool CoroutineHandle::await_ready() const noexcept { return !IsRunning(); }

void CoroutineHandle::await_suspend(std::coroutine_handle<>) const {
  Engine::Current().scheduler().SuspendCurrent(CoroutineScheduler::Wait::Routine, 0, *this);
}

void NextFrame::await_suspend(std::coroutine_handle<>) const {
  Engine::Current().scheduler().SuspendCurrent(CoroutineScheduler::Wait::Frame, 0);
}

// The deadline is absolute: 1.5 seconds awaited at game time 2.0 is due from 3.5.
void WaitForSeconds::await_suspend(std::coroutine_handle<>) const {
  Engine::Current().scheduler().SuspendCurrent(CoroutineScheduler::Wait::Seconds,
                                               Engine::Current().time().time + seconds);
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<>) const {
  Engine::Current().scheduler().SuspendCurrent(CoroutineScheduler::Wait::Realtime,
                                               Engine::Current().time().unscaledTime + seconds);
}

void WaitForEndOfFrame::await_suspend(std::coroutine_handle<>) const {
  Engine::Current().scheduler().SuspendCurrent(CoroutineScheduler::Wait::EndOfFrame, 0);
}

}  // namespace engine
