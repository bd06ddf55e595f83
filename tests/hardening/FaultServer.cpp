/*
 * Answers HTTP requests on a loopback port, giving each path the fault it was routed to. The
 * constructor binds and starts the accept thread, which hands every connection to a thread of its
 * own; that thread reads one request, looks up its answer, plays the fault out and closes the
 * socket. The mutex guards the routes, the counters and the thread list, but is not held during
 * socket calls. Waits are cut into short polls so that every thread soon notices the stop flag.
 */
#include "FaultServer.h"

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace hardening {

namespace {

constexpr int kPollMs = 20;

// Lingering for zero seconds makes close() drop unsent data and send a TCP reset instead of the
// usual orderly end, so the client sees an error rather than an end of file.
void Reset(int fd) {
  linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(fd);
}

// A negative length sends neither a length nor chunks: the body ends with the connection.
std::string Headers(const std::string& contentType, int64_t length, bool chunked) {
  std::string h = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n";
  // Chunked wins over a length: EndlessChunked passes its size here too, and it is not announced.
  if (chunked) {
    h += "Transfer-Encoding: chunked\r\n";
  } else if (length >= 0) {
    h += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  return h + "\r\n";
}

}  // namespace

FaultServer::FaultServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so servers can run side by side; getsockname then
  // tells which one url() must name.
  addr.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listener_, 64);
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FaultServer::~FaultServer() { stop(); }

void FaultServer::stop() {
  // Only the first call does the work, so a test may stop the server itself and the destructor's
  // call returns at once.
  if (stopping_.exchange(true)) return;
  // The acceptor goes first: once it has ended, no new thread can join the list swapped out below.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    // The threads are joined outside the lock because they take the same mutex to look up routes
    // and count bytes; holding it here would deadlock.
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
  close(listener_);
}

void FaultServer::Route(const std::string& path, Fault fault, std::string body, const std::string& contentType,
                        int64_t size) {
  std::lock_guard lock(mutex_);
  // Routing a path again replaces its answer for later requests; one already being served keeps
  // its own copy.
  routes_[path] = Answer{fault, std::move(body), contentType, size};
}

std::string FaultServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int64_t FaultServer::bytesSent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = sent_.find(path);
  return it == sent_.end() ? 0 : it->second;
}

int FaultServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

void FaultServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

bool FaultServer::SendAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    if (stopping_) return false;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    if (p.revents & (POLLERR | POLLHUP)) return false;
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
    // end the whole test process. A send may also take only part of the data, so the loop moves on
    // by what was accepted.
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    std::lock_guard lock(mutex_);
    // An empty path means "do not count": headers, the 404 answer and the closing chunk are sent
    // that way.
    if (!path.empty()) sent_[path] += n;
  }
  return true;
}

void FaultServer::HoldOpen(int fd) {
  char sink[4096];
  while (!stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    // Whatever the client still sends is thrown away; zero or an error means it has gone.
    if (recv(fd, sink, sizeof sink, 0) <= 0) return;
  }
}

void FaultServer::Serve(int fd) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      close(fd);
      return;
    }
    request.append(buffer, static_cast<size_t>(n));
  }
  const size_t space = request.find(' ');
  const size_t end = request.find(' ', space + 1);
  std::string path = space == std::string::npos ? "" : request.substr(space + 1, end - space - 1);
  // The query is dropped before lookup and counting: "GET /a?v=1 HTTP/1.1" is served and counted
  // as "/a".
  if (const size_t q = path.find('?'); q != std::string::npos) path.resize(q);

  Answer answer;
  bool known = false;
  {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests for paths without a route show up in requests() too.
    ++requests_[path];
    if (auto it = routes_.find(path); it != routes_.end()) {
      answer = it->second;
      known = true;
    }
  }
  if (!known) {
    const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SendAll(fd, missing.data(), missing.size(), "");
    close(fd);
    return;
  }

  const std::string& body = answer.body;
  const size_t half = body.size() / 2;
  auto headers = [&](int64_t length, bool chunked = false) {
    const std::string h = Headers(answer.contentType, length, chunked);
    return SendAll(fd, h.data(), h.size(), "");
  };
  switch (answer.fault) {
    case Fault::Serve:
      if (headers(static_cast<int64_t>(body.size()))) SendAll(fd, body.data(), body.size(), path);
      close(fd);
      return;
    case Fault::ResetAtOnce:
      Reset(fd);
      return;
    case Fault::ResetMidway:
      if (headers(static_cast<int64_t>(body.size()))) SendAll(fd, body.data(), half, path);
      Reset(fd);
      return;
    case Fault::Stall:
      if (headers(static_cast<int64_t>(body.size()))) HoldOpen(fd);
      close(fd);
      return;
    case Fault::StallMidway:
      if (headers(static_cast<int64_t>(body.size())) && SendAll(fd, body.data(), half, path)) HoldOpen(fd);
      close(fd);
      return;
    case Fault::Truncate:
      if (headers(static_cast<int64_t>(body.size()))) SendAll(fd, body.data(), half, path);
      close(fd);
      return;
    case Fault::LengthTooLong:
      if (headers(static_cast<int64_t>(body.size()) + 4096)) SendAll(fd, body.data(), body.size(), path);
      close(fd);
      return;
    case Fault::LengthTooShort:
      if (headers(static_cast<int64_t>(half))) SendAll(fd, body.data(), body.size(), path);
      close(fd);
      return;
    case Fault::CloseDelimited:
    case Fault::CloseDelimitedCut: {
      const size_t sent = answer.fault == Fault::CloseDelimited ? body.size() : half;
      if (headers(-1)) SendAll(fd, body.data(), sent, path);
      close(fd);
      return;
    }
    case Fault::PacedChunked: {
      constexpr size_t kPieces = 24;
      // Rounded up, so at most 24 chunks cover the body: 100 bytes make 20 chunks of 5. An empty
      // body gives a piece of 0, but the loop is then not entered.
      const size_t piece = (body.size() + kPieces - 1) / kPieces;
      const auto pause = std::chrono::milliseconds(answer.size / static_cast<int64_t>(kPieces));
      bool open = headers(0, true);
      for (size_t at = 0; open && at < body.size(); at += piece) {
        const size_t n = std::min(piece, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        const std::string chunk = size + body.substr(at, n) + "\r\n";
        open = SendAll(fd, chunk.data(), chunk.size(), path);
        // Sleeps in 10 ms steps to notice a stop early. The pause rounds up to a whole step: a
        // size of 7000 gives 291 ms, waited as 300, so 24 chunks take about 7.2 s.
        for (auto waited = std::chrono::milliseconds(0); open && waited < pause && !stopping_;
             waited += std::chrono::milliseconds(10)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      // The zero-length chunk marks a complete body; it is left out if the client went away or the
      // server stopped.
      if (open) SendAll(fd, "0\r\n\r\n", 5, "");
      close(fd);
      return;
    }
    case Fault::Endless:
    case Fault::EndlessChunked: {
      const bool chunked = answer.fault == Fault::EndlessChunked;
      if (!headers(answer.size, chunked)) {
        close(fd);
        return;
      }
      std::string piece(64 * 1024, 'x');
      if (chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        piece = size + piece + "\r\n";
      }
      const int64_t payload = 64 * 1024;
      // Counts payload only, not the chunk framing: 1 GiB takes 16384 pieces. The same piece is
      // sent over and over, so the body is never held in memory whole.
      for (int64_t sent = 0; sent < answer.size; sent += payload) {
        if (!SendAll(fd, piece.data(), piece.size(), path)) break;
      }
      close(fd);
      return;
    }
  }
  close(fd);
}

}  // namespace hardening
