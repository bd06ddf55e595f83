#include "platform/net/HttpTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace engine {
namespace {

std::atomic<int> pendingTransfers{0};

}  // namespace

HttpTransfer::HttpTransfer(std::string address, int64_t bodyLimit, std::string spoolDir)
    : url(std::move(address)), maxBodyBytes(bodyLimit), spoolFolder(std::move(spoolDir)) {}

HttpTransfer::~HttpTransfer() {
  if (spoolFd >= 0) ::close(spoolFd);
}

namespace {

// Reads the whole spooled body back; false (with `why`) when it cannot.
bool ReadSpool(int fd, std::vector<uint8_t>& body, std::string& why) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) {
    why = std::string("cannot read the kept body: ") + std::strerror(errno);
    return false;
  }
  try {
    body.resize(static_cast<size_t>(size));
  } catch (...) {
    why = "no memory for the body";
    return false;
  }
  size_t done = 0;
  while (done < body.size()) {
    const ssize_t n = ::pread(fd, body.data() + done, body.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::string("cannot read the kept body: ") + (n < 0 ? std::strerror(errno) : "it ended early");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void HttpTransfer::MarkPending() { pendingTransfers.fetch_add(1, std::memory_order_relaxed); }

void HttpTransfer::Settle() {
  if (!settled_.exchange(true, std::memory_order_acq_rel)) {
    pendingTransfers.fetch_sub(1, std::memory_order_release);
  }
}

int HttpTransfer::Pending() { return pendingTransfers.load(std::memory_order_acquire); }

void HttpTransfer::Complete(CURLcode code, long status) {
  responseCode = status;
  if (overflowed || code == CURLE_FILESIZE_EXCEEDED) {
    tooLarge = true;
    code = CURLE_FILESIZE_EXCEEDED;
  }
  const int64_t announced = expected.load(std::memory_order_relaxed);
  if (code == CURLE_OK && announced >= 0 && received.load(std::memory_order_relaxed) < announced) {
    // curl reports this itself; kept so a short body can never pass as a whole one.
    code = CURLE_PARTIAL_FILE;
  }
  std::string spoolTrouble = spoolError;
  if (spoolFd >= 0) {
    if (code == CURLE_OK && !ReadSpool(spoolFd, body, spoolTrouble)) code = CURLE_WRITE_ERROR;
    ::close(spoolFd);
    spoolFd = -1;
  }
  if (code != CURLE_OK) {
    error = curl_easy_strerror(code);
    if (tooLarge) {
      detail = fmt::format("the body is larger than {} bytes", maxBodyBytes);
    } else if (!spoolTrouble.empty()) {
      detail = spoolTrouble;
    } else {
      detail = errorBuffer[0] != '\0' ? std::string(errorBuffer) : error;
    }
    // A failed body is never used; give its memory back at once.
    std::vector<uint8_t>().swap(body);
  }
  done.store(true, std::memory_order_release);
  // After `done`, so a caller that sees nothing pending also sees every request done.
  Settle();
}

}  // namespace engine
