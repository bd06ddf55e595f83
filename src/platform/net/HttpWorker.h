#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

namespace engine {

struct HttpTransfer;

// One thread and one curl multi handle: every transfer's blocking work (look-ups, clean-ups)
// happens here, so the frame loop only ever reads finished state.
class HttpWorker : public std::enable_shared_from_this<HttpWorker> {
 public:
  ~HttpWorker();
  HttpWorker(const HttpWorker&) = delete;
  HttpWorker& operator=(const HttpWorker&) = delete;

  // Null when curl or the thread cannot be started.
  static std::shared_ptr<HttpWorker> Launch();

  // False once stopping; the caller then fails the transfer itself.
  bool Submit(std::shared_ptr<HttpTransfer> transfer);
  // Aborts the transfer soon; never waits for the worker.
  void Release(std::shared_ptr<HttpTransfer> transfer);
  // Ends every transfer (they finish as aborted) and the thread. True when the thread ended
  // within `wait`; otherwise it is left to finish on its own, keeping itself alive.
  bool Stop(std::chrono::milliseconds wait);

 private:
  enum class Op { Start, Release };
  struct Command {
    Op op;
    std::shared_ptr<HttpTransfer> transfer;
  };

  HttpWorker() = default;
  void Run();
  void Begin(const std::shared_ptr<HttpTransfer>& transfer);
  void Collect();
  void Drop(HttpTransfer* transfer);
  void Finish(std::shared_ptr<HttpTransfer> transfer, CURLcode code);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static bool OpenSpool(HttpTransfer& t);

  CURLM* multi_ = nullptr;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable exitedSignal_;
  std::vector<Command> commands_;
  bool stopRequested_ = false;
  bool running_ = false;
  bool exited_ = false;

  // Worker thread only.
  std::vector<std::shared_ptr<HttpTransfer>> active_;
};

}  // namespace engine
