#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace contentserver {

// Serves one folder read-only over HTTP, the way the game's content server does: the
// catalog (dravel.json) and the songs' audio. One thread runs every connection from an
// event loop, so a client that sends or reads slowly holds nothing but its own socket.
class ContentServer {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  // `log` receives one line per request (and the start and stop lines); empty for none.
  explicit ContentServer(std::filesystem::path root, LogSink log = {});
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Binds host:port (0 picks a free port) and starts serving. False, with `error` set,
  // when the folder is missing or the address cannot be had.
  bool Start(const std::string& host, int port, std::string& error);
  // Closes every connection and stops listening; safe to call twice.
  void Stop();
  int port() const { return port_; }
  bool running() const { return running_; }

  // The Content-Type the server sends for a file name.
  static const char* ContentTypeFor(const std::filesystem::path& file);

  // Connections the kernel queues before the server accepts them.
  static constexpr int kBacklog = 128;
  // Connections served at once (fewer when the process may open fewer files); one more
  // is answered 503 and closed.
  static constexpr int kMaxConnections = 400;
  // A request head (the request line and the headers) larger than this is refused.
  static constexpr size_t kHeadLimit = 8192;
  // A request body up to this size is read and dropped; a larger one is refused unread.
  static constexpr int64_t kBodyLimit = 4096;
  // The whole head must arrive within this many seconds of the server starting to wait
  // for it; a kept-alive connection that sends nothing is closed sooner.
  static constexpr int kHeadSeconds = 5;
  static constexpr int kIdleSeconds = 2;
  // A client that takes no byte of an answer for this long is dropped.
  static constexpr int kStallSeconds = 15;

 private:
  class Loop;

  void Log(const std::string& line) const;

  std::filesystem::path root_;
  LogSink log_;
  std::unique_ptr<Loop> loop_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  int port_ = -1;
};

}  // namespace contentserver
