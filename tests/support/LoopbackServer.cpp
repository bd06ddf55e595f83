#include "support/LoopbackServer.h"

#include <httplib.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace testsupport {
namespace {

// Also the limit on answers in progress: with 32 of them stalled, the next request waits for a
// free worker.
constexpr size_t kServerThreads = 32;
// Sets how often a stalled answer looks for stop() or a departed client, and so roughly how long
// its worker stays busy afterwards.
constexpr int kStallPollMs = 5;

const char* const kHtmlPage =
    "<!DOCTYPE html>\n<html><head><title>Welcome</title></head>"
    "<body><p>Please sign in to use this network.</p></body></html>\n";

// The library listens with a backlog of 5: a burst of more connections than that loses
// SYNs and waits a whole second for the retry.
class WideBacklogServer : public httplib::Server {
 public:
  // A second listen() on a socket that already listens just changes its backlog on Linux. The
  // socket must be bound by then.
  void WidenBacklog() { ::listen(svr_sock_, 128); }
};

// Ports are stored in network byte order, hence ntohs. Other address families give -1, which
// matches no real port.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The library gives a handler no socket; find this request's connection among our file
// descriptors by its two ports, so a stalled answer can notice its client leaving.
int ConnectionOf(const httplib::Request& req) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  int found = -1;
  while (dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    // atoi turns "." and ".." into 0, so this skips them along with the standard streams.
    if (fd <= 2) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    // Fails for descriptors that are not sockets; getpeername below fails for the listening
    // socket, which has no peer.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    // A client in this same process has the same two ports the other way round, so comparing local
    // with local picks the server's end.
    if (PortOf(local) == req.local_port && PortOf(peer) == req.remote_port) {
      found = fd;
      break;
    }
  }
  closedir(fds);
  return found;
}

// MSG_PEEK leaves a waiting byte in place and MSG_DONTWAIT keeps the worker from blocking. A
// result of 0 means the client closed; EAGAIN means it is connected but silent. An unknown
// connection (-1) counts as still there, so its answer ends at stop().
bool ClientLeft(int fd) {
  if (fd < 0) return false;
  char byte = 0;
  const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

LoopbackServer::LoopbackServer() : server_(std::make_unique<WideBacklogServer>()) {
  // Enough workers for many stalled answers at once; each holds one until stop() or until
  // its client leaves.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  // One request per connection, so no idle keep-alive connection delays stop().
  server_->set_keep_alive_max_count(1);
  server_->set_keep_alive_timeout(1);
  AddRoutes();
  port_ = server_->bind_to_any_port("127.0.0.1");
  // Without a port no thread is started, and stop() then skips the join because thread_ is not
  // joinable.
  if (port_ < 0) return;
  static_cast<WideBacklogServer&>(*server_).WidenBacklog();
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the server runs would be lost, and the thread would never end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LoopbackServer::~LoopbackServer() { stop(); }

// The flag is set under the mutex so that a Pause about to wait cannot miss the signal. Stalled
// answers are woken first, so their workers can finish while the server shuts down. A second call
// finds no joinable thread, which lets the destructor follow an explicit stop().
void LoopbackServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::SetFile(const std::string& path, std::string bytes, const std::string& contentType,
                             std::vector<std::pair<std::string, std::string>> headers) {
  std::lock_guard lock(mutex_);
  files_[path] = File{std::move(bytes), contentType, std::move(headers)};
}

void LoopbackServer::SetRedirect(const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  redirects_[from] = to;
}

void LoopbackServer::SetStallBytes(size_t bytes) {
  std::lock_guard lock(mutex_);
  settings_.stallBytes = bytes;
}

void LoopbackServer::SetSlowBody(size_t bytes, size_t chunkBytes, int intervalMs) {
  std::lock_guard lock(mutex_);
  settings_.slowBytes = bytes;
  // At least one byte, because an empty piece would never move the body forward.
  settings_.slowChunk = std::max<size_t>(1, chunkBytes);
  settings_.slowIntervalMs = intervalMs;
}

void LoopbackServer::SetEndlessChunk(size_t chunkBytes, int intervalMs) {
  std::lock_guard lock(mutex_);
  settings_.endlessChunk = std::max<size_t>(1, chunkBytes);
  settings_.endlessIntervalMs = intervalMs;
}

int LoopbackServer::requestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // find, unlike operator[], adds no entry for a path nobody asked for.
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

int LoopbackServer::totalRequests() const {
  std::lock_guard lock(mutex_);
  return total_;
}

// The letters repeat every 26 bytes, so byte 26 is 'a' again. A lost or shifted piece shows up in
// a comparison unless the shift is a multiple of 26.
std::string LoopbackServer::PatternBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// Hands out a copy, so an answer in progress keeps one consistent set of values when a test
// changes the settings.
LoopbackServer::Settings LoopbackServer::Current() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// Returns false once the server is stopping, even in the middle of a wait. A negative time counts
// as 0, and Pause(0) merely asks whether to go on.
bool LoopbackServer::Pause(int ms) {
  std::unique_lock lock(mutex_);
  stopSignal_.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)), [this] { return stopping_; });
  return !stopping_;
}

void LoopbackServer::AddRoutes() {
  using httplib::DataSink;
  using httplib::Request;
  using httplib::Response;

  // Runs before any route is chosen, so requests that end in 404 are counted too. Unhandled lets
  // normal routing go on.
  server_->set_pre_routing_handler([this](const Request& req, Response&) {
    std::lock_guard lock(mutex_);
    ++counts_[req.path];
    ++total_;
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_->Get("/empty", [](const Request&, Response& res) { res.set_content("", "application/octet-stream"); });

  server_->Get("/page.html", [](const Request&, Response& res) { res.set_content(kHtmlPage, "text/html"); });

  // Stalled answers end at stop() or when their client leaves, so dropped requests do not
  // keep server threads.
  server_->Get("/stall", [this](const Request& req, Response& res) {
    const int connection = ConnectionOf(req);
    // The provider writes nothing and returns true, so the library calls it again while the client
    // waits for the promised bytes. Returning false drops the answer.
    res.set_content_provider(Current().stallBytes, "application/octet-stream",
                             [this, connection](size_t, size_t, DataSink&) {
                               return Pause(kStallPollMs) && !ClientLeft(connection);
                             });
  });

  server_->Get("/stall-half", [this](const Request& req, Response& res) {
    const int connection = ConnectionOf(req);
    const size_t total = Current().stallBytes;
    // With stallBytes at 1000, 500 bytes arrive and the rest never do. The body is shared because
    // the provider still runs after this handler has returned.
    auto body = std::make_shared<std::string>(PatternBytes(total / 2));
    res.set_content_provider(total, "application/octet-stream",
                             [this, body, connection](size_t offset, size_t, DataSink& sink) {
                               if (offset < body->size()) {
                                 return sink.write(body->data() + offset, body->size() - offset);
                               }
                               return Pause(kStallPollMs) && !ClientLeft(connection);
                             });
  });

  server_->Get("/slow", [this](const Request&, Response& res) {
    const Settings s = Current();
    auto body = std::make_shared<std::string>(PatternBytes(s.slowBytes));
    res.set_content_provider(body->size(), "application/octet-stream",
                             [this, body, s](size_t offset, size_t length, DataSink& sink) {
                               // The first piece goes out without a wait. A body of 10 bytes in
                               // pieces of 4 is sent as 4, 4 and 2 with two pauses, `length`
                               // capping the last piece.
                               if (offset > 0 && !Pause(s.slowIntervalMs)) return false;
                               return sink.write(body->data() + offset, std::min(length, s.slowChunk));
                             });
  });

  server_->Get("/endless", [this](const Request&, Response& res) {
    const Settings s = Current();
    auto chunk = std::make_shared<std::string>(PatternBytes(s.endlessChunk));
    // Chunked, so no total length is announced. The provider never reports the end; the answer
    // stops when a write fails or the server is stopping.
    res.set_chunked_content_provider("application/octet-stream",
                                     [this, chunk, s](size_t offset, DataSink& sink) {
                                       if (offset > 0 && !Pause(s.endlessIntervalMs)) return false;
                                       return sink.write(chunk->data(), chunk->size()) && Pause(0);
                                     });
  });

  server_->Get(R"(/status/(\d+))", [](const Request& req, Response& res) {
    res.status = std::stoi(req.matches[1].str());
    res.set_content("", "text/plain");
  });

  // Routes are tried in the order they were added, so this catch-all must stay last. A file stored
  // under a path such as "/slow" is therefore never served. For the same path a file wins over a
  // redirect.
  server_->Get(".*", [this](const Request& req, Response& res) {
    std::lock_guard lock(mutex_);
    if (auto file = files_.find(req.path); file != files_.end()) {
      for (const auto& [name, value] : file->second.headers) res.set_header(name, value);
      res.set_content(file->second.bytes, file->second.contentType);
    } else if (auto moved = redirects_.find(req.path); moved != redirects_.end()) {
      res.set_redirect(moved->second);
    } else {
      res.status = 404;
      res.set_content("", "text/plain");
    }
  });
}

}  // namespace testsupport
