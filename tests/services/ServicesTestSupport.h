#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Log.h"
#include "support/LogCapture.h"
#include "platform/plugin/MessageReceiver.h"
#include "platform/plugin/PluginHost.h"

namespace servicestest {

using testsupport::LogCapture;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovo-services-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

// A scene behaviour that keeps every message it receives.
class Recorder : public engine::Behaviour, public engine::MessageReceiver {
 public:
  void ReceiveMessage(std::string_view method, const std::string& data) override {
    got.emplace_back(std::string(method), data);
  }
  std::vector<std::pair<std::string, std::string>> got;
};

// Pumps the helper host until `done` holds; the helpers' work runs on real threads
// and real child processes, so this waits in real time (bounded).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    engine::PluginHost::PumpMessages();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace servicestest
