#include "platform/net/HttpWorker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "engine/Version.h"
#include "platform/net/HttpTransfer.h"
#include "platform/store/DataFolder.h"

namespace engine {
namespace {

// Only the longest sleep: socket activity or a wake-up ends it sooner, so new requests do not wait
// for it.
constexpr int kIdleWaitMs = 1000;
// Limits connecting only; a long download is not timed.
constexpr long kConnectTimeoutMs = 10000;
constexpr long kMaxRedirects = 10;

// A header's value: what follows the name's colon, without the spaces and line end around it.
std::string HeaderValue(const std::string& line, size_t nameLength) {
  size_t begin = nameLength;
  size_t end = line.size();
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' ')) --end;
  return line.substr(begin, end - begin);
}

const std::string& UserAgent() {
  static const std::string agent = std::string("Tovo/") + kVersion;
  return agent;
}

}  // namespace

// Runs when the last reference goes. Stop must have joined or detached the thread by then, because
// destroying a joinable std::thread ends the program.
HttpWorker::~HttpWorker() {
  if (multi_) curl_multi_cleanup(multi_);
}

std::shared_ptr<HttpWorker> HttpWorker::Launch() {
  std::shared_ptr<HttpWorker> worker(new HttpWorker());
  worker->multi_ = curl_multi_init();
  if (!worker->multi_) return nullptr;
  // Set before the thread exists, so a Submit right after Launch is not refused.
  worker->running_ = true;
  try {
    // The thread holds the worker, so a worker left running at exit never dangles.
    worker->thread_ = std::thread([self = worker] { self->Run(); });
  } catch (const std::system_error&) {
    // Dropping the last reference here also frees the multi handle.
    return nullptr;
  }
  return worker;
}

// On false nothing was queued, and the caller has to complete the transfer itself.
bool HttpWorker::Submit(std::shared_ptr<HttpTransfer> transfer) {
  std::lock_guard lock(mutex_);
  if (stopRequested_ || !running_) return false;
  commands_.push_back({Op::Start, std::move(transfer)});
  // The one multi call made from other threads, which curl allows. A wake-up sent before the poll
  // starts is not lost; the next poll returns at once.
  curl_multi_wakeup(multi_);
  return true;
}

void HttpWorker::Release(std::shared_ptr<HttpTransfer> transfer) {
  std::lock_guard lock(mutex_);
  // A stopping worker aborts everything anyway.
  if (stopRequested_ || !running_) return;
  // Queued behind the Start of the same transfer, so the loop sees the two in order.
  commands_.push_back({Op::Release, std::move(transfer)});
  curl_multi_wakeup(multi_);
}

bool HttpWorker::Stop(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // Already stopped by an earlier call.
  if (!thread_.joinable()) return true;
  stopRequested_ = true;
  if (running_) curl_multi_wakeup(multi_);
  const bool ended = exitedSignal_.wait_for(lock, wait, [this] { return exited_; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    // The thread holds its own reference to the worker, so it can finish its clean-up after the
    // caller has moved on.
    thread_.detach();
  }
  return ended;
}

void HttpWorker::Run() {
  std::vector<Command> batch;
  for (;;) {
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      // The queue and the stop flag are read under one lock. Submit refuses work once the flag is
      // set, so when stop is seen here, this batch holds the last accepted commands and none is
      // stranded. Swapping also keeps curl calls outside the lock.
      batch.swap(commands_);
      stop = stopRequested_;
    }
    for (Command& command : batch) {
      if (command.op == Op::Start) {
        Begin(command.transfer);
      } else {
        Drop(command.transfer.get());
      }
    }
    batch.clear();
    if (stop) break;

    int stillRunning = 0;
    // OnHeader and OnBody are called from inside this, on the worker thread.
    curl_multi_perform(multi_, &stillRunning);
    Collect();
    if (curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr) != CURLM_OK) {
      // Never spin if waiting itself fails.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  while (!active_.empty()) Drop(active_.back().get());
  {
    // Set only after every transfer has been dropped, so a Stop that returns true means all of
    // them are done and cleaned up.
    std::lock_guard lock(mutex_);
    running_ = false;
    exited_ = true;
  }
  exitedSignal_.notify_all();
}

void HttpWorker::Begin(const std::shared_ptr<HttpTransfer>& transfer) {
  HttpTransfer& t = *transfer;
  // The owner let go before the start. Its pending count is already settled, and the Release
  // command that follows finds nothing to drop.
  if (t.released.load(std::memory_order_acquire)) return;
  CURL* easy = curl_easy_init();
  if (!easy) {
    t.Complete(CURLE_FAILED_INIT, 0);
    return;
  }
  t.easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A server may send us elsewhere on the web, never into the local file system.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Turns a status of 400 or above into an error instead of delivering its page as the body.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  // Keeps curl from using signals for timeouts, which is needed in a program with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A name look-up that hangs is left to end on its own thread instead of holding up the
  // clean-up of its transfer, and with it every other transfer on this worker.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, UserAgent().c_str());
  // curl keeps bare pointers to this buffer and to the transfer, so the transfer must outlive the
  // easy handle. The entry in active_ and later the argument of Finish see to that.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(&t));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpWorker::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&t));
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpWorker::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(&t));
  // Stops early only when the length is announced; OnBody counts the rest.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBodyBytes));

  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    // The transfer never reached active_, so Collect and Drop cannot finish it; it is completed
    // here.
    t.easy = nullptr;
    curl_easy_cleanup(easy);
    t.Complete(CURLE_FAILED_INIT, 0);
    return;
  }
  active_.push_back(transfer);
}

void HttpWorker::Collect() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message dies with the handle's removal; keep what we need first.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    auto it = std::find_if(active_.begin(), active_.end(),
                           [easy](const auto& t) { return t->easy == easy; });
    if (it == active_.end()) continue;
    std::shared_ptr<HttpTransfer> transfer = std::move(*it);
    *it = std::move(active_.back());
    // The last entry fills the gap, as the order of the list does not matter.
    active_.pop_back();
    Finish(std::move(transfer), result);
  }
}

// Does nothing if the transfer has already finished or was never begun.
void HttpWorker::Drop(HttpTransfer* transfer) {
  auto it = std::find_if(active_.begin(), active_.end(),
                         [transfer](const auto& t) { return t.get() == transfer; });
  if (it == active_.end()) return;
  std::shared_ptr<HttpTransfer> held = std::move(*it);
  *it = std::move(active_.back());
  active_.pop_back();
  // An abort is reported under this code, so whoever still reads the transfer sees a failure.
  Finish(std::move(held), CURLE_ABORTED_BY_CALLBACK);
}

void HttpWorker::Finish(std::shared_ptr<HttpTransfer> transfer, CURLcode code) {
  CURL* easy = std::exchange(transfer->easy, nullptr);
  // The easy handle must leave the multi handle before it is cleaned up, and the queries below
  // need it still alive.
  curl_multi_remove_handle(multi_, easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  long version = CURL_HTTP_VERSION_NONE;
  curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
  // HTTP/2 and later frame every body; HTTP/1 marks its end by a length or chunks.
  const bool framed = version >= CURL_HTTP_VERSION_2_0;
  // Written before Complete, which sets done; from then on the owner may read it without a lock.
  transfer->closeDelimited = !framed && !transfer->chunked && transfer->expected.load(std::memory_order_relaxed) < 0;
  transfer->Complete(code, status);
  // Last, so the owner sees the outcome before any slow part of the clean-up.
  curl_easy_cleanup(easy);
}

size_t HttpWorker::OnHeader(char* data, size_t size, size_t count, void* user) {
  HttpTransfer& t = *static_cast<HttpTransfer*>(user);
  const size_t length = size * count;
  const std::string original(data, length);
  std::string line = original;
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
  // Every answer of a redirect chain starts with its status line.
  if (line.rfind("http/", 0) == 0) {
    t.chunked = false;
    t.etag.clear();
    t.lastModified.clear();
  }
  if (line.rfind("transfer-encoding:", 0) == 0 && line.find("chunked") != std::string::npos) t.chunked = true;
  if (line.rfind("etag:", 0) == 0) t.etag = HeaderValue(original, 5);
  if (line.rfind("last-modified:", 0) == 0) t.lastModified = HeaderValue(original, 14);
  return length;
}

bool HttpWorker::OpenSpool(HttpTransfer& t) {
  const std::filesystem::path folder =
      t.spoolFolder.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(t.spoolFolder);
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        DataFolder::TempNameFor(folder / "http-body", serial.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Nameless from here on: the body goes with the descriptor, whatever ends the game.
      ::unlink(path.c_str());
      t.spoolFd = fd;
      return true;
    }
    if (errno != EEXIST) break;
  }
  t.spoolError = "cannot keep a body of unknown length in " + folder.string() + ": " + std::strerror(errno);
  return false;
}

size_t HttpWorker::OnBody(char* data, size_t size, size_t count, void* user) {
  HttpTransfer& t = *static_cast<HttpTransfer*>(user);
  const size_t length = size * count;
  if (t.expected.load(std::memory_order_relaxed) < 0) {
    curl_off_t announced = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced >= 0) {
      t.expected.store(announced, std::memory_order_relaxed);
      t.body.reserve(static_cast<size_t>(std::min<int64_t>(announced, t.maxBodyBytes)));
    }
  }
  const int64_t have = t.received.load(std::memory_order_relaxed);
  if (have + static_cast<int64_t>(length) > t.maxBodyBytes) {
    t.overflowed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // No length said: the body goes to a file, so one that never ends costs no memory
  // on its way to the limit.
  if (have == 0 && t.spoolFd < 0 && t.expected.load(std::memory_order_relaxed) < 0 && !OpenSpool(t)) {
    return CURL_WRITEFUNC_ERROR;
  }
  if (t.spoolFd >= 0) {
    size_t written = 0;
    while (written < length) {
      const ssize_t n = ::write(t.spoolFd, data + written, length - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        t.spoolError = std::string("cannot keep the body: ") + std::strerror(errno);
        return CURL_WRITEFUNC_ERROR;
      }
      written += static_cast<size_t>(n);
    }
    t.received.store(have + static_cast<int64_t>(length), std::memory_order_relaxed);
    return length;
  }
  try {
    t.body.insert(t.body.end(), data, data + length);
  } catch (...) {
    return CURL_WRITEFUNC_ERROR;
  }
  t.received.store(have + static_cast<int64_t>(length), std::memory_order_relaxed);
  return length;
}

}  // namespace engine
