#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hardening {

// An HTTP server on 127.0.0.1 that misbehaves on purpose, one way per path. It speaks
// just enough HTTP/1.1 for a GET, over plain sockets, so it can lie about lengths and
// cut connections in ways a proper server library will not.
class FaultServer {
 public:
  enum class Fault {
    Serve,          // 200 with the body and its true Content-Length
    ResetAtOnce,    // the connection is reset before any answer
    ResetMidway,    // headers and half the body, then a reset
    Stall,          // headers, then not a byte more until the client leaves
    StallMidway,    // headers and half the body, then nothing
    Truncate,       // headers and half the body, then an orderly close
    LengthTooLong,  // Content-Length promises more than the body, then a close
    LengthTooShort, // Content-Length promises half the body; all of it is sent
    Endless,        // a body of Content-Length `size` bytes sent for as long as the client reads
    EndlessChunked, // the same without a length, in chunks
    CloseDelimited, // no length and no chunks: the body, then an orderly close
    CloseDelimitedCut, // the same with only half the body
    PacedChunked,   // the body in 24 chunks without a length, spread over `size` milliseconds
  };

  FaultServer();
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // `body` is what Serve and the cut answers send; `size` is what Endless claims.
  void Route(const std::string& path, Fault fault, std::string body, const std::string& contentType,
             int64_t size = 0);
  std::string url(const std::string& path) const;
  void stop();

  // Body bytes sent on a path, over every request to it.
  int64_t bytesSent(const std::string& path) const;
  int requests(const std::string& path) const;

 private:
  struct Answer {
    Fault fault = Fault::Serve;
    std::string body;
    std::string contentType;
    int64_t size = 0;
  };

  void AcceptLoop();
  void Serve(int fd);
  // Sends all of `data`; false once the client has gone or the server stops.
  bool SendAll(int fd, const char* data, size_t size, const std::string& path);
  // Holds the connection until the client closes it or the server stops.
  void HoldOpen(int fd);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::map<std::string, Answer> routes_;
  std::map<std::string, int64_t> sent_;
  std::map<std::string, int> requests_;
};

}  // namespace hardening
