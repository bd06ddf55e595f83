#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/net/HttpRequest.h"

namespace contenttest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Polls like a frame loop; the limit only guards against a hang.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// GETs a URL through the game's HTTP layer and waits for the answer.
std::shared_ptr<engine::HttpRequest> Fetch(const std::string& url);

// A loopback port that was free a moment ago.
int FreePort();

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// Loudest sample of a clip, and its root-mean-square level.
float Peak(const engine::AudioClip& clip);
float Rms(const engine::AudioClip& clip);

// The short demo-song length the tests use: the shortest version the generator makes.
inline constexpr double kShortScale = 0.03;

}  // namespace contenttest
