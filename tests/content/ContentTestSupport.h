#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// A blocking loopback connection to a server, for requests no HTTP library would send.
class RawConnection {
 public:
  explicit RawConnection(int port, int timeoutSeconds = 10);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // Everything the server sends until it closes the connection (or the time-out passes).
  std::string ReadToEnd();
  // The last ReadToEnd ended because the server closed (or reset) the connection.
  bool closedByServer() const { return closedByServer_; }

 private:
  int fd_ = -1;
  bool closedByServer_ = false;
};

// The status lines ("HTTP/1.1 200") of the answers in a stream of them, in order.
std::vector<std::string> StatusLines(const std::string& stream);

// Loudest sample of a clip, and its root-mean-square level.
float Peak(const engine::AudioClip& clip);
float Rms(const engine::AudioClip& clip);

// The short demo-song length the tests use: the shortest version the generator makes.
inline constexpr double kShortScale = 0.03;

}  // namespace contenttest
