#pragma once

#include <memory>
#include <mutex>

namespace engine {

class HttpWorker;
struct HttpTransfer;

// Owns the HTTP worker: starts it with the first request, restarts it after a shutdown,
// and stops it when the program exits.
class HttpClient {
 public:
  static HttpClient& Instance();

  // Hands the transfer to the worker; if there is none, the transfer fails at once.
  void Start(std::shared_ptr<HttpTransfer> transfer);
  // The owner is done with the transfer: it stops counting as pending and is aborted soon.
  void Release(std::shared_ptr<HttpTransfer> transfer);
  // Aborts every transfer (they finish with an error) and stops the worker. Waits a few
  // seconds at most: a name look-up that hangs is left to end with the process.
  void Shutdown();

 private:
  HttpClient() = default;

  std::mutex lifecycle_;  // held while a worker starts or stops
  std::mutex mutex_;      // guards worker_ for quick readers
  std::shared_ptr<HttpWorker> worker_;
};

}  // namespace engine
