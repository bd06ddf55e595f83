#include "content/ContentTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace contenttest {

TempFolder::TempFolder(const std::string& prefix) {
  // mkdtemp replaces the X characters in the string itself with a unique ending. If it fails,
  // path_ stays empty and the destructor removes nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which matters in a destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of zero.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::shared_ptr<engine::HttpRequest> Fetch(const std::string& url) {
  auto request = engine::HttpRequest::Get(url);
  // The result of the wait is ignored: after a timeout the caller gets a request that is not done.
  WaitUntil([&] { return request->isDone(); });
  return request;
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system to pick; getsockname then tells which port it was. Failure gives -1.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

float Peak(const engine::AudioClip& clip) {
  float peak = 0.0f;
  for (float v : clip.data()) peak = std::max(peak, std::fabs(v));
  return peak;
}

float Rms(const engine::AudioClip& clip) {
  // Summed in double, so that long clips do not lose small squares to rounding. An empty clip
  // gives 0 instead of a division by zero.
  double sum = 0.0;
  for (float v : clip.data()) sum += static_cast<double>(v) * v;
  const auto n = static_cast<double>(clip.data().size());
  return n > 0 ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

RawConnection::RawConnection(int port, int timeoutSeconds) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval timeout{timeoutSeconds, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string RawConnection::ReadToEnd() {
  std::string all;
  char buffer[4096];
  closedByServer_ = false;
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closedByServer_ = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      return all;
    }
    all.append(buffer, static_cast<size_t>(n));
  }
}

std::vector<std::string> StatusLines(const std::string& stream) {
  std::vector<std::string> out;
  for (size_t at = stream.find("HTTP/1.1 "); at != std::string::npos; at = stream.find("HTTP/1.1 ", at + 1)) {
    out.push_back(stream.substr(at, 12));
  }
  return out;
}

}  // namespace contenttest
