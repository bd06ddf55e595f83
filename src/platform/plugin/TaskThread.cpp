/*
 * Runs posted closures one at a time on a single worker thread that the first Post starts. mutex_
 * guards the queue and both flags; Post wakes the worker through wake_, and the worker signals
 * idle_ once the queue has drained. The destructor sets stop_, empties the queue and joins.
 */
#include "platform/plugin/TaskThread.h"

#include <exception>

#include "platform/engine/Log.h"

namespace engine {

TaskThread::TaskThread(std::string name) : name_(std::move(name)) {}

TaskThread::~TaskThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TaskThread::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    tasks_.push_back(std::move(task));
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  }
  wake_.notify_one();
}

bool TaskThread::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ || !tasks_.empty();
}

bool TaskThread::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return !running_ && tasks_.empty(); });
}

void TaskThread::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
    if (stop_) break;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    running_ = true;
    // The lock is released while the task runs, so a task may itself call Post. running_ keeps
    // WaitIdle from returning during this gap.
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      Log::Format("[{}] background task failed: {}", name_, e.what());
    } catch (...) {
      Log::Format("[{}] background task failed", name_);
    }
    lock.lock();
    running_ = false;
    if (tasks_.empty()) idle_.notify_all();
  }
  running_ = false;
  idle_.notify_all();
}

}  // namespace engine
