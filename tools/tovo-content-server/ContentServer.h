#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace contentserver {

// Serves one folder read-only over HTTP, the way the game's content server does: the
// catalog (dravel.json) and the songs' audio. Runs on its own threads until Stop().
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
  // Finishes the requests in flight and stops listening; safe to call twice.
  void Stop();
  int port() const { return port_; }
  bool running() const;

  // The Content-Type the server sends for a file name.
  static const char* ContentTypeFor(const std::filesystem::path& file);
  // The file a request path names, or empty when it would lie outside `root` (through
  // "..", a symbolic link or an odd character) and must be refused.
  static std::filesystem::path Resolve(const std::filesystem::path& root,
                                       const std::string& requestPath);

  // Connections the kernel queues before the server accepts them.
  static constexpr int kBacklog = 128;

 private:
  class Listener;

  void Log(const std::string& line) const;

  std::filesystem::path root_;
  LogSink log_;
  std::unique_ptr<Listener> server_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace contentserver
