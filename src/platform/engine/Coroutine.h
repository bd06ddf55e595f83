#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>

namespace engine {

class Behaviour;

// A resumable step sequence, written as a C++20 coroutine returning Coroutine:
//
//   Coroutine Countdown() {
//     for (int i = 5; i > 0; --i) co_await WaitForSeconds(1);
//   }
//   auto handle = StartCoroutine(Countdown());
//
// Nothing runs until it is started; the first step then runs inside the start call.
class Coroutine {
 public:
  struct promise_type {
    Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };

  Coroutine() = default;
  Coroutine(Coroutine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Coroutine& operator=(Coroutine&& o) noexcept;
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine();

  explicit operator bool() const { return static_cast<bool>(handle_); }
  // Hands the frame over (to the scheduler).
  std::coroutine_handle<> Release() {
    auto h = handle_;
    handle_ = {};
    return h;
  }

  // co_await on an unstarted sequence runs it as a child of the current one: it
  // starts at once, the parent goes on when it ends, and stopping the parent stops it.
  bool await_ready() const noexcept { return !handle_; }
  bool await_suspend(std::coroutine_handle<> parent);
  void await_resume() const noexcept {}

 private:
  explicit Coroutine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Names one started sequence. A handle outlives its sequence safely: once the
// sequence ended or was stopped, the handle reads as not running.
struct CoroutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = no sequence

  explicit operator bool() const { return generation != 0; }
  bool IsRunning() const;
  void Reset() { *this = {}; }

  // co_await on a handle waits until that sequence ends or is stopped.
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// Waits in scaled game seconds (follows the time scale).
struct WaitForSeconds {
  explicit WaitForSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// Waits in real seconds, whatever the time scale.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// Waits until the current frame has been drawn.
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

}  // namespace engine
