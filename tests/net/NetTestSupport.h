#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/net/HttpRequest.h"

namespace nettest {

// Polls like a frame loop does, for real network I/O on the loopback server. The limit only
// guards against a hang: loopback answers come in milliseconds, but a machine whose name
// server never answers takes about 10 s to fail a look-up.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool WaitDone(const std::shared_ptr<engine::HttpRequest>& request) {
  return WaitUntil([&] { return request->isDone(); });
}

// Fetches a URL and waits for the answer.
inline std::shared_ptr<engine::HttpRequest> Fetch(const std::string& url) {
  auto request = engine::HttpRequest::Get(url);
  WaitDone(request);
  return request;
}

}  // namespace nettest
