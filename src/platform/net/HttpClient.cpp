#include "platform/net/HttpClient.h"

#include <chrono>
#include <cstdlib>

#include <curl/curl.h>

#include "platform/engine/Log.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/HttpWorker.h"

namespace engine {
namespace {

constexpr std::chrono::milliseconds kStopWait{3000};

bool CurlReady() {
  // Global state stays for the life of the process: a worker left closing a hung
  // look-up at exit may still be using it.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

}  // namespace

HttpClient& HttpClient::Instance() {
  // Never destroyed: requests held by other static objects may be released during exit.
  static HttpClient* client = [] {
    auto* created = new HttpClient();
    std::atexit([] { Instance().Shutdown(); });
    return created;
  }();
  return *client;
}

void HttpClient::Start(std::shared_ptr<HttpTransfer> transfer) {
  transfer->MarkPending();
  std::lock_guard life(lifecycle_);
  std::shared_ptr<HttpWorker> worker;
  {
    std::lock_guard lock(mutex_);
    worker = worker_;
  }
  if (!worker) {
    worker = CurlReady() ? HttpWorker::Launch() : nullptr;
    if (!worker) {
      Log::Write("HTTP: the network worker could not be started");
      transfer->Complete(CURLE_FAILED_INIT, 0);
      return;
    }
    std::lock_guard lock(mutex_);
    worker_ = worker;
  }
  if (!worker->Submit(transfer)) transfer->Complete(CURLE_FAILED_INIT, 0);
}

void HttpClient::Release(std::shared_ptr<HttpTransfer> transfer) {
  transfer->released.store(true, std::memory_order_release);
  transfer->Settle();
  if (transfer->done.load(std::memory_order_acquire)) return;
  std::shared_ptr<HttpWorker> worker;
  {
    std::lock_guard lock(mutex_);
    worker = worker_;
  }
  if (worker) worker->Release(std::move(transfer));
}

void HttpClient::Shutdown() {
  std::lock_guard life(lifecycle_);
  std::shared_ptr<HttpWorker> worker;
  {
    std::lock_guard lock(mutex_);
    worker = std::move(worker_);
    worker_.reset();
  }
  if (worker && !worker->Stop(kStopWait)) {
    Log::Write("HTTP: a transfer is still closing; it is left to end with the program");
  }
}

}  // namespace engine
