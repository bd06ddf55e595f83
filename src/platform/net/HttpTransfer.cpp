#include "platform/net/HttpTransfer.h"

#include <fmt/format.h>

namespace engine {
namespace {

std::atomic<int> pendingTransfers{0};

}  // namespace

HttpTransfer::HttpTransfer(std::string address, int64_t bodyLimit)
    : url(std::move(address)), maxBodyBytes(bodyLimit) {}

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
  if (code != CURLE_OK) {
    error = curl_easy_strerror(code);
    if (tooLarge) {
      detail = fmt::format("the body is larger than {} bytes", maxBodyBytes);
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
