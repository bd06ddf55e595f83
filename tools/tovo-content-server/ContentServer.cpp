#include "ContentServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

namespace contentserver {
namespace {

bool Within(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator on the root
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

std::string Describe(const httplib::Request& req, const httplib::Response& res) {
  std::string line = req.remote_addr + " " + req.method + " " + req.path + " " +
                     std::to_string(res.status);
  if (res.status < 400) line += " " + std::to_string(res.body.size()) + " bytes";
  return line;
}

}  // namespace

// The library's server keeps its listening socket protected; reaching it lets us ask the
// kernel for a longer queue than the library's five, which a game fetching a catalog and
// a few songs at once (plus its retries) can overrun.
class ContentServer::Listener : public httplib::Server {
 public:
  bool WidenBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
};

ContentServer::ContentServer(std::filesystem::path root, LogSink log)
    : root_(std::move(root)), log_(std::move(log)) {}

ContentServer::~ContentServer() { Stop(); }

void ContentServer::Log(const std::string& line) const {
  if (log_) log_(line);
}

const char* ContentServer::ContentTypeFor(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".json") return "application/json";
  if (ext == ".ogg" || ext == ".oga") return "audio/ogg";
  if (ext == ".mp3") return "audio/mpeg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".flac") return "audio/flac";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

std::filesystem::path ContentServer::Resolve(const std::filesystem::path& root,
                                             const std::string& requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return {};
  if (requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos) {
    return {};
  }
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::canonical(root, ec);
  if (ec) return {};
  std::filesystem::path target = base;
  std::string_view rest(requestPath);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return {};
    target /= std::string(segment);
  }
  // A link inside the folder may still point out of it.
  if (std::filesystem::exists(target, ec)) {
    const std::filesystem::path real = std::filesystem::canonical(target, ec);
    if (ec || !Within(base, real)) return {};
  }
  return target;
}

bool ContentServer::running() const { return server_ && server_->is_running(); }

bool ContentServer::Start(const std::string& host, int port, std::string& error) {
  if (server_) {
    error = "the server is already running";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(root_, ec)) {
    error = "no such folder: " + root_.string();
    return false;
  }
  auto server = std::make_unique<Listener>();
  // The library also sets SO_REUSEPORT, which lets a second server share a busy port and
  // take half its requests; a port in use must fail instead.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  const std::filesystem::path root = root_;
  if (!server->set_mount_point("/", root_.string())) {
    error = "cannot serve " + root_.string();
    return false;
  }
  // An idle kept-alive connection holds a worker until this passes, and Stop() waits
  // for the workers.
  server->set_keep_alive_timeout(2);
  server->set_pre_routing_handler([root](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" && req.method != "HEAD") {
      res.status = 405;
      res.set_header("Allow", "GET, HEAD");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (Resolve(root, req.path).empty()) {
      res.status = 403;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // One table decides the type of every file, whatever the library would guess.
  server->set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (res.status >= 300) return;
    if (res.get_header_value("Content-Type").rfind("multipart/", 0) == 0) return;
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", ContentTypeFor(req.path));
  });
  server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    Log(Describe(req, res));
  });

  if (port == 0) {
    port = server->bind_to_any_port(host);
    if (port <= 0) {
      error = "cannot listen on " + host;
      return false;
    }
  } else if (!server->bind_to_port(host, port)) {
    error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  if (!server->WidenBacklog(kBacklog)) Log("could not widen the listen queue; keeping the default");
  port_ = port;
  server_ = std::move(server);
  thread_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
  // The library's stop() does nothing until its accept loop is running, so an early
  // Stop() would hang: hand the server out only once it listens.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Log("serving " + root_.string() + " at http://" + host + ":" + std::to_string(port_) + "/");
  return true;
}

void ContentServer::Stop() {
  if (!server_) return;
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  Log("stopped");
}

}  // namespace contentserver
