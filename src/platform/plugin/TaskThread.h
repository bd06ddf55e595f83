#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// One background thread that runs posted tasks in order, so a helper's slow work (a
// file dialog the player keeps open, a copy, a desktop notification) never holds up a
// frame. Started on the first post. Destruction drops tasks not yet begun and waits for
// the running one; whoever owns a task that can block for long must end it first.
class TaskThread {
 public:
  explicit TaskThread(std::string name);
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  void Post(std::function<void()> task);
  bool Busy() const;
  // Waits until nothing is queued or running; false on time-out. For tests and shutdown.
  bool WaitIdle(std::chrono::milliseconds timeout);

 private:
  void Loop();

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine
