#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

// An HTTP server on 127.0.0.1 at a free port, running in this process on its own threads.
// Routes:
//   a path given to SetFile   the stored bytes with their content type and Content-Length
//   /empty                    200 with no body
//   /page.html                a small HTML page (what a sign-in portal serves instead of a song)
//   /stall                    headers with Content-Length, then no byte until stop() or until
//                             the client leaves (as for /stall-half)
//   /stall-half               the first half of such a body, then nothing until stop()
//   /slow                     a chunk every interval, with Content-Length; never stalls
//   /endless                  a chunked body of unknown length that runs until the client leaves
//   /status/<code>            an empty answer with that status, such as 404 or 500
//   a path given to SetRedirect   302 to its target
// Any other path answers 404. Bodies of the generated routes are PatternBytes().
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Ends stalled answers and stops serving; safe to call twice.
  void stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path) const;

  // `headers` are sent with it as given (name, value), such as ETag and Last-Modified.
  void SetFile(const std::string& path, std::string bytes,
               const std::string& contentType = "application/octet-stream",
               std::vector<std::pair<std::string, std::string>> headers = {});
  void SetRedirect(const std::string& from, const std::string& to);
  // Content-Length of /stall and /stall-half (default 100,000).
  void SetStallBytes(size_t bytes);
  // /slow sends `bytes` in pieces of `chunkBytes`, one every `intervalMs` (default 20,000 / 2,000 / 10).
  void SetSlowBody(size_t bytes, size_t chunkBytes, int intervalMs);
  // /endless sends pieces of `chunkBytes`, one every `intervalMs` (default 16,384 / 0).
  void SetEndlessChunk(size_t chunkBytes, int intervalMs);

  // Requests that arrived for the path (query left out), answered or not yet.
  int requestCount(const std::string& path) const;
  int totalRequests() const;

  // The deterministic bytes of the generated bodies: 'a' to 'z' over and over.
  static std::string PatternBytes(size_t count);

 private:
  struct File {
    std::string bytes;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  struct Settings {
    size_t stallBytes = 100000;
    size_t slowBytes = 20000;
    size_t slowChunk = 2000;
    int slowIntervalMs = 10;
    size_t endlessChunk = 16384;
    int endlessIntervalMs = 0;
  };

  void AddRoutes();
  Settings Current() const;
  // Waits up to `ms` or until stop(); true while the server keeps running.
  bool Pause(int ms);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  Settings settings_;
  std::map<std::string, File> files_;
  std::map<std::string, std::string> redirects_;
  std::map<std::string, int> counts_;
  int total_ = 0;
};

}  // namespace testsupport
