/*
 * Serves the files of one folder over HTTP from a single thread with epoll. Start opens the folder
 * and the listening socket and gives both to a Loop, which runs on its own thread until Stop wakes
 * it. Serve passes a connection's bytes to Advance, which cuts out a request head; Decide picks
 * the status and opens the file, Answer builds the response and Send pushes it out as the socket
 * allows. The connection then waits for its next request, or lingers and closes. Sweep ends those
 * that take too long. Connections stay on the loop's thread, so they need no lock.
 */
#include "ContentServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ContentPath.h"
#include "RequestHead.h"

namespace contentserver {
namespace {

using Clock = std::chrono::steady_clock;

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

// A request path as a log line may show it: printable ASCII, the rest escaped, and cut
// short, so no client writes raw bytes or lines of any length into the log.
std::string Printable(std::string_view text) {
  constexpr size_t kShown = 200;
  std::string out;
  for (const char c : text.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    // A percent sign is escaped as well, so an escape made here can be told from one in the path:
    // a space gives %20, the text "%20" gives %2520. A newline becomes %0A and cannot start a line
    // of its own.
    if (byte >= 0x21 && byte < 0x7f && byte != '%') {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  if (text.size() > kShown) out += "...";
  return out.empty() ? "-" : out;
}

std::string PeerName(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof(text));
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof(text));
  }
  return text;
}

}  // namespace

// The event loop and the connections it owns. It takes over the listener and the folder handle
// when constructed and closes them in the destructor, so the caller must not close them after
// handing them over.
class ContentServer::Loop {
  // One client. The phase decides what a socket event means: Head collects request bytes, Answer
  // sends, Linger reads and discards. A connection goes from Head to Answer, then back to Head, or
  // to Linger when it is to close.
  struct Connection {
    enum class Phase { Head, Answer, Linger };

    int fd = -1;
    std::string peer;
    Phase phase = Phase::Head;
    std::string in;          // bytes of the next request head
    int64_t dropBody = 0;    // bytes of a small request body still to read and throw away
    bool sawByte = false;    // of the head being waited for
    Clock::time_point waitStart;
    // Moved on whenever the socket takes bytes of an answer, so a long download is judged by its
    // last progress, not its total time.
    Clock::time_point lastProgress;
    std::string out;         // the answer's head (and an error's short body)
    size_t outSent = 0;
    int file = -1;           // the file being sent after `out`
    off_t fileAt = 0;
    off_t fileEnd = 0;
    bool closeAfter = false;
    // Begun in Decide or Answer and written by Send once the answer has gone out in full; a
    // connection dropped midway leaves no request line.
    std::string logLine;
  };

 public:
  Loop(int listener, int folder, LogSink log) : listener_(listener), folder_(folder), log_(std::move(log)) {}
  ~Loop() {
    for (auto& [fd, c] : connections_) CloseFiles(c);
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
    ::close(listener_);
    ::close(folder_);
  }

  bool Prepare(std::string& error) {
    // Each connection may hold its socket and the file it sends.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
      // 32 handles are set aside and the rest halved, as a connection may need two. A limit of
      // 1024 allows at most (1024 - 32) / 2 = 496 connections; a limit of 32 or less still allows
      // 1.
      const rlim_t spare = files.rlim_cur > 32 ? (files.rlim_cur - 32) / 2 : 1;
      maxConnections_ = std::min(maxConnections_, static_cast<size_t>(std::max<rlim_t>(spare, 1)));
    }
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0 || !Watch(listener_, EPOLLIN, EPOLL_CTL_ADD) || !Watch(wake_, EPOLLIN, EPOLL_CTL_ADD)) {
      error = std::string("cannot start the event loop: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Called from the stopping thread. It leaves `stopping_` alone and just makes the eventfd
  // readable, which ends epoll_wait at once and lets the loop's thread set the flag.
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof(one));
  }

  void Run() {
    // A client gone while its answer is sent must cost an error code, not the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // send can suppress the signal per call with MSG_NOSIGNAL, but sendfile takes no flags, so the
    // signal is blocked for this whole thread.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::vector<epoll_event> events(64);
    while (!stopping_) {
      // The 200 ms timeout lets Sweep enforce its time limits even when no socket has an event.
      const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 200);
      if (n < 0 && errno != EINTR) break;
      for (int i = 0; i < n; ++i) {
        const int fd = events[static_cast<size_t>(i)].data.fd;
        const uint32_t what = events[static_cast<size_t>(i)].events;
        if (fd == wake_) {
          stopping_ = true;
        } else if (fd == listener_) {
          Accept();
        } else if (auto it = connections_.find(fd); it != connections_.end()) {
          Serve(it->second, what);
        }
      }
      Sweep();
    }
  }

 private:
  // No caller asks for EPOLLET, so events are level-triggered: bytes or clients left waiting are
  // reported again on the next round. With EPOLL_CTL_MOD the new mask replaces the old one.
  bool Watch(int fd, uint32_t events, int op) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    return ::epoll_ctl(epoll_, op, fd, &event) == 0;
  }

  void Log(const std::string& line) const {
    if (log_) log_(line);
  }

  // Handles are set to -1 once closed, so a second call does nothing and cannot close a number the
  // system has since given to another file.
  static void CloseFiles(Connection& c) {
    if (c.file >= 0) ::close(c.file);
    c.file = -1;
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
  }

  // Erasing destroys the Connection, so callers keep the fd in a copy and must not touch their
  // reference afterwards.
  void Drop(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    CloseFiles(it->second);
    connections_.erase(it);
  }

  void Accept() {
    // At most 64 clients a turn, so a burst of new ones cannot hold up the answers in progress;
    // the rest stay queued and are reported again.
    for (int i = 0; i < 64; ++i) {
      sockaddr_storage address{};
      socklen_t length = sizeof(address);
      const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of file handles: the waiting connection would wake the loop at once, again
        // and again; leave it queued until a sweep has freed some.
        if (errno == EMFILE || errno == ENFILE) {
          Log(std::string("not accepting for a moment: ") + std::strerror(errno));
          ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
          listenerPaused_ = true;
        }
        return;
      }
      if (connections_.size() >= maxConnections_) {
        static constexpr char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        [[maybe_unused]] const ssize_t sent = ::send(fd, kBusy, sizeof(kBusy) - 1, MSG_NOSIGNAL);
        ::close(fd);
        continue;
      }
      // An answer is its head and then its file: without this the file's last segment
      // waits for the client's delayed acknowledgement of the head, some 40 ms an answer.
      const int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
      if (!Watch(fd, EPOLLIN, EPOLL_CTL_ADD)) {
        ::close(fd);
        continue;
      }
      Connection& c = connections_[fd];
      c.fd = fd;
      c.peer = PeerName(address);
      c.waitStart = Clock::now();
    }
  }

  void Serve(Connection& c, uint32_t what) {
    const int fd = c.fd;
    if (c.phase == Connection::Phase::Answer) {
      if (what & (EPOLLERR | EPOLLHUP)) return Drop(fd);
      if (!Send(c)) return Drop(fd);
      return;
    }
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
      if (n == 0) return Drop(fd);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (errno == EINTR) continue;
        return Drop(fd);
      }
      if (c.phase == Connection::Phase::Linger) continue;  // read only to be thrown away
      std::string_view bytes(buffer, static_cast<size_t>(n));
      // With 10 bytes of a body still to drop, a read of 30 loses its first 10 and the other 20
      // begin the next head.
      const auto dropped = static_cast<size_t>(std::min<int64_t>(c.dropBody, static_cast<int64_t>(bytes.size())));
      c.dropBody -= static_cast<int64_t>(dropped);
      bytes.remove_prefix(dropped);
      if (bytes.empty()) continue;
      c.sawByte = true;
      c.in.append(bytes);
      if (!Advance(c)) return Drop(fd);
      if (c.phase != Connection::Phase::Head) return;
    }
  }

  // Answers a complete head if `in` holds one; false when the connection is done for.
  bool Advance(Connection& c) {
    size_t end = c.in.find("\r\n\r\n");
    size_t skip = 4;
    if (end == std::string::npos) {
      end = c.in.find("\n\n");
      skip = 2;
    }
    if (end == std::string::npos || end > kHeadLimit) {
      if (c.in.size() > kHeadLimit) return Answer(c, RequestHead{431, "-", "-", false, false, 0}, 431);
      return true;
    }
    const RequestHead head = RequestHead::Parse(std::string_view(c.in).substr(0, end));
    const std::string rest = c.in.substr(end + skip);
    c.in.clear();
    int status = head.status;
    if (status == 0) status = Decide(c, head);
    // A small body is read and dropped, so the connection can carry the next request; a
    // large one, or one of unknown length, is never read: the answer closes the connection.
    if (head.status == 0 && head.bodyLength > 0 && head.bodyLength <= kBodyLimit) {
      c.dropBody = head.bodyLength;
      // A body of 100 bytes with 130 in `rest` drops 100 and leaves 30 as the start of the next
      // head. With 40 in `rest`, 60 stay in dropBody for Serve to discard.
      const auto dropped = static_cast<size_t>(std::min<int64_t>(c.dropBody, static_cast<int64_t>(rest.size())));
      c.dropBody -= static_cast<int64_t>(dropped);
      c.in = rest.substr(dropped);
    } else if (head.bodyLength == 0) {
      c.in = rest;
    }
    return Answer(c, head, status);
  }

  // The status of a well-formed request; opens the file to send when it is 200.
  int Decide(Connection& c, const RequestHead& head) {
    // Body size is judged before the method, so a large POST gets 405 and a large GET 413, both
    // without a file being opened. The same test in Answer then closes the connection.
    if (head.bodyLength < 0 || head.bodyLength > kBodyLimit) {
      return head.method == "GET" || head.method == "HEAD" ? 413 : 405;
    }
    if (head.method != "GET" && head.method != "HEAD") return 405;
    std::string path;
    if (!ContentPath::Decode(head.target, path)) return 400;
    c.logLine = c.peer + " " + head.method + " " + Printable(path);
    std::vector<std::string> parts;
    if (!ContentPath::Parts(path, parts)) return 403;
    int status = 0;
    c.file = ContentPath::Open(folder_, parts, status);
    if (c.file < 0) return status;
    struct stat info {};
    ::fstat(c.file, &info);
    c.fileAt = 0;
    c.fileEnd = info.st_size;
    // Held in `out` for the moment; Answer copies it into the head it builds and then replaces
    // `out`.
    c.out = "Content-Type: " + std::string(ContentTypeFor(parts.back())) + "\r\n";
    return 200;
  }

  // Builds the whole head, switches the connection to sending and tries to send at once. On false
  // the caller must drop the connection.
  bool Answer(Connection& c, const RequestHead& head, int status) {
    if (c.logLine.empty()) c.logLine = c.peer + " " + Printable(head.method) + " " + Printable(head.target);
    const bool body = status != 200 && head.method != "HEAD";
    const std::string errorText = std::string(Reason(status)) + "\n";
    // After a broken head, or a body left unread, the next byte on the connection cannot be
    // trusted to start a request.
    const bool unreadBody = head.bodyLength < 0 || head.bodyLength > kBodyLimit;
    c.closeAfter = !head.keepAlive || head.status != 0 || unreadBody;
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (status == 200) {
      text += c.out;
      text += "Content-Length: " + std::to_string(c.fileEnd) + "\r\n";
      // HEAD gets the file's length but not its bytes; with the file closed, Send stops after the
      // head.
      if (head.method == "HEAD") {
        ::close(c.file);
        c.file = -1;
      }
    } else {
      text += "Content-Type: text/plain; charset=utf-8\r\n";
      text += "Content-Length: " + std::to_string(errorText.size()) + "\r\n";
    }
    if (status == 405) text += "Allow: GET, HEAD\r\n";
    text += c.closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (body) text += errorText;
    c.out = std::move(text);
    c.outSent = 0;
    c.logLine += " " + std::to_string(status);
    if (status == 200) c.logLine += " " + std::to_string(head.method == "HEAD" ? 0 : c.fileEnd) + " bytes";
    c.phase = Connection::Phase::Answer;
    c.lastProgress = Clock::now();
    if (!Watch(c.fd, EPOLLOUT, EPOLL_CTL_MOD)) return false;
    return Send(c);
  }

  // Sends what the socket takes; false when the connection is finished with.
  bool Send(Connection& c) {
    // `outSent` and `fileAt` keep the position, so after a full socket the next EPOLLOUT resumes
    // exactly there.
    while (c.outSent < c.out.size()) {
      // With a file to follow, the head waits to share a segment with its first bytes.
      const int more = c.file >= 0 && c.fileAt < c.fileEnd ? MSG_MORE : 0;
      const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL | more);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      c.outSent += static_cast<size_t>(n);
      c.lastProgress = Clock::now();
    }
    while (c.file >= 0 && c.fileAt < c.fileEnd) {
      const size_t chunk = static_cast<size_t>(std::min<off_t>(c.fileEnd - c.fileAt, 1 << 20));
      // sendfile moves `fileAt` forward itself. A file of 2.5 MiB takes at least three calls, with
      // chunks of at most 1 MiB.
      const ssize_t n = ::sendfile(c.fd, c.file, &c.fileAt, chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;  // the client went, or the file shrank under us
      c.lastProgress = Clock::now();
    }
    Log(c.logLine);
    c.logLine.clear();
    if (c.file >= 0) ::close(c.file);
    c.file = -1;
    c.out.clear();
    if (c.closeAfter) return Linger(c);
    c.phase = Connection::Phase::Head;
    c.sawByte = !c.in.empty();
    c.waitStart = Clock::now();
    if (!Watch(c.fd, EPOLLIN, EPOLL_CTL_MOD)) return false;
    // Requests sent back to back may already lie in `in`, and epoll will not report bytes that
    // were read before, so the next head is tried now. Advance can come back here through Answer.
    return c.in.empty() || Advance(c);
  }

  // Closes the sending side and reads (and drops) for a moment, so the answer reaches a
  // client still sending a body instead of being cut by a reset.
  bool Linger(Connection& c) {
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::Linger;
    c.in.clear();
    c.in.shrink_to_fit();
    c.waitStart = Clock::now();
    return Watch(c.fd, EPOLLIN, EPOLL_CTL_MOD);
  }

  void Sweep() {
    const auto now = Clock::now();
    if (now - lastSweep_ < std::chrono::milliseconds(100)) return;
    lastSweep_ = now;
    // The listener was removed, not masked, so it is added again. Should that fail, the flag stays
    // and the next sweep tries once more.
    if (listenerPaused_ && Watch(listener_, EPOLLIN, EPOLL_CTL_ADD)) listenerPaused_ = false;
    // Collected first and dealt with after the walk, since Drop erases from the map being
    // iterated.
    std::vector<int> expired;
    std::vector<int> late;
    for (auto& [fd, c] : connections_) {
      const auto waited = now - c.waitStart;
      switch (c.phase) {
        case Connection::Phase::Head:
          // A client that has begun a request, or still owes part of a body, gets a 408; one that
          // has sent nothing new is closed without an answer.
          if (waited > std::chrono::seconds(kHeadSeconds) && (c.sawByte || c.dropBody > 0)) {
            late.push_back(fd);
          } else if (!c.sawByte && c.dropBody == 0 && waited > std::chrono::seconds(kIdleSeconds)) {
            expired.push_back(fd);
          }
          break;
        case Connection::Phase::Answer:
          if (now - c.lastProgress > std::chrono::seconds(kStallSeconds)) expired.push_back(fd);
          break;
        case Connection::Phase::Linger:
          if (waited > std::chrono::seconds(1)) expired.push_back(fd);
          break;
      }
    }
    for (const int fd : expired) Drop(fd);
    for (const int fd : late) {
      auto it = connections_.find(fd);
      if (it == connections_.end()) continue;
      Connection& c = it->second;
      c.in.clear();
      c.dropBody = 0;
      if (!Answer(c, RequestHead{408, "-", "-", false, false, 0}, 408)) Drop(fd);
    }
  }

  int listener_;
  int folder_;
  LogSink log_;
  int epoll_ = -1;
  int wake_ = -1;
  // Touched only by the loop's thread; other threads go through Wake.
  bool stopping_ = false;
  bool listenerPaused_ = false;
  size_t maxConnections_ = static_cast<size_t>(kMaxConnections);
  Clock::time_point lastSweep_{};
  std::unordered_map<int, Connection> connections_;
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

// Returns true once the socket is listening, so a client may connect even before the thread has
// begun; the kernel queues it. On failure `error` is set and nothing stays open.
bool ContentServer::Start(const std::string& host, int port, std::string& error) {
  if (loop_) {
    error = "the server is already running";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(root_, ec)) {
    error = "no such folder: " + root_.string();
    return false;
  }
  const int folder = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    error = "cannot serve " + root_.string() + ": " + std::strerror(errno);
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string where = host + ":" + std::to_string(port);
  if (const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
    ::close(folder);
    error = "cannot listen on " + where + ": " + gai_strerror(rc);
    return false;
  }
  int listener = -1;
  int failure = 0;
  // A host may have several addresses; the first that can be listened on wins and the rest are not
  // tried.
  for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
    listener = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (listener < 0) {
      failure = errno;
      continue;
    }
    // No SO_REUSEPORT: a second server on a busy port must fail, not share its requests.
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    if (::bind(listener, a->ai_addr, a->ai_addrlen) != 0 || ::listen(listener, kBacklog) != 0) {
      failure = errno;
      ::close(listener);
      listener = -1;
    }
  }
  ::freeaddrinfo(found);
  if (listener < 0) {
    ::close(folder);
    error = "cannot listen on " + where + ": " + std::strerror(failure);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof(bound);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  // With port 0 the system chooses one, so the real number is read back from the socket.
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  auto loop = std::make_unique<Loop>(listener, folder, log_);
  // The Loop owns both handles by now, so its destructor closes them on this return.
  if (!loop->Prepare(error)) return false;
  loop_ = std::move(loop);
  // Set before the thread starts; set after, it could overwrite the false of a loop that had
  // already ended.
  running_ = true;
  thread_ = std::thread([this] {
    loop_->Run();
    running_ = false;
  });
  Log("serving " + root_.string() + " at http://" + host + ":" + std::to_string(port_) + "/");
  return true;
}

void ContentServer::Stop() {
  // Makes a second call do nothing, such as the destructor's after an explicit Stop. The order
  // below matters: the loop may be destroyed only after its thread is joined, and clearing `loop_`
  // is what allows another Start.
  if (!loop_) return;
  loop_->Wake();
  if (thread_.joinable()) thread_.join();
  loop_.reset();
  running_ = false;
  Log("stopped");
}

}  // namespace contentserver
