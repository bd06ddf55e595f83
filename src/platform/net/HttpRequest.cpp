/*
 * Turns a URL into a pollable request: Get builds a shared HttpTransfer and passes it to
 * HttpClient, and the accessors read that transfer's state. Plain result fields sit behind
 * Finished(), whose acquire load of `done` pairs with the release store in Complete(); byte counts
 * are atomics and can be read mid-flight. The size limit and spool folder are process-wide
 * defaults, copied into each transfer as it is created, so later changes leave running ones alone.
 */
#include "platform/net/HttpRequest.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransfer.h"

namespace engine {
namespace {

constexpr int64_t kDefaultMaxBodyBytes = int64_t{256} * 1024 * 1024;
std::atomic<int64_t> maxBodyBytes{kDefaultMaxBodyBytes};

std::mutex spoolMutex;
// Built on first use, so static initialisers elsewhere may call it; callers hold spoolMutex while
// they touch the string.
std::string& SpoolFolder() {
  static std::string folder;
  return folder;
}

// Accessors return these by reference before completion. Such a reference stays empty afterwards,
// so call the accessor again once done.
const std::string kNoText;
const std::vector<uint8_t> kNoBytes;

// Leaves out user names, passwords and query strings, which may carry secrets.
std::string LoggableUrl(const std::string& url) {
  std::string shown = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = shown.find("://");
  if (scheme == std::string::npos) return shown;
  const size_t hostStart = scheme + 3;
  const size_t hostEnd = shown.find('/', hostStart);
  const size_t at = shown.rfind('@', hostEnd == std::string::npos ? shown.size() : hostEnd);
  if (at != std::string::npos && at >= hostStart) shown.erase(hostStart, at + 1 - hostStart);
  return shown;
}

}  // namespace

bool HttpRequest::IsWebAddress(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url) {
  return Get(url, maxBodyBytes.load(std::memory_order_relaxed));
}

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url, int64_t limit) {
  std::string spool;
  {
    std::lock_guard lock(spoolMutex);
    spool = SpoolFolder();
  }
  // A negative limit becomes 0, under which the first body byte already fails the transfer.
  auto transfer = std::make_shared<HttpTransfer>(url, std::max<int64_t>(0, limit), std::move(spool));
  if (IsWebAddress(url)) {
    HttpClient::Instance().Start(transfer);
  } else {
    // Refused before curl sees it: a file:// address would read the local disk, and a
    // pipe there would hold the worker for good.
    transfer->MarkPending();
    // Must be filled before Complete(), which copies it into `detail` for the log; error() still
    // gets curl's own wording.
    std::snprintf(transfer->errorBuffer, sizeof transfer->errorBuffer, "only http and https addresses are fetched");
    transfer->Complete(CURLE_UNSUPPORTED_PROTOCOL, 0);
  }
  return std::shared_ptr<HttpRequest>(new HttpRequest(std::move(transfer)));
}

HttpRequest::HttpRequest(std::shared_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}

// Release() settles the pending count and, if the transfer is unfinished, queues its abort on the
// worker, which holds its own reference meanwhile.
HttpRequest::~HttpRequest() { HttpClient::Instance().Release(std::move(transfer_)); }

bool HttpRequest::Finished() const {
  HttpTransfer& t = *transfer_;
  if (!t.done.load(std::memory_order_acquire)) return false;
  // Logged here, on the thread that reads the request, so the lines keep the game's order.
  if (!t.error.empty() && !t.failureLogged.exchange(true, std::memory_order_relaxed)) {
    Log::Format("HTTP GET {} failed: {}", LoggableUrl(t.url), t.detail);
  }
  return true;
}

bool HttpRequest::isDone() const { return Finished(); }

float HttpRequest::progress() const {
  if (Finished()) return 1.0f;
  const int64_t expected = transfer_->expected.load(std::memory_order_relaxed);
  // Covers both an unknown length (-1) and an announced length of 0, which would divide by zero
  // below. Otherwise 50 of 200 bytes gives 0.25.
  if (expected <= 0) return 0.0f;
  const int64_t received = transfer_->received.load(std::memory_order_relaxed);
  return static_cast<float>(std::min(1.0, static_cast<double>(received) / static_cast<double>(expected)));
}

const std::string& HttpRequest::error() const { return Finished() ? transfer_->error : kNoText; }

bool HttpRequest::tooLarge() const { return Finished() && transfer_->tooLarge; }

int64_t HttpRequest::downloadedBytes() const {
  // Skips Finished(), so it works mid-transfer and never triggers the failure log.
  return transfer_->received.load(std::memory_order_relaxed);
}

const std::vector<uint8_t>& HttpRequest::bytes() const {
  return Finished() ? transfer_->body : kNoBytes;
}

int64_t HttpRequest::expectedBytes() const { return transfer_->expected.load(std::memory_order_relaxed); }

bool HttpRequest::closeDelimited() const { return Finished() && transfer_->error.empty() && transfer_->closeDelimited; }

std::vector<uint8_t> HttpRequest::TakeBytes() {
  if (!Finished()) return {};
  // Leaves an empty vector behind, so a second call returns nothing and text() is empty too.
  return std::exchange(transfer_->body, {});
}

std::string HttpRequest::text() const {
  const std::vector<uint8_t>& body = bytes();
  return std::string(body.begin(), body.end());
}

const std::string& HttpRequest::etag() const { return Finished() ? transfer_->etag : kNoText; }

const std::string& HttpRequest::lastModified() const { return Finished() ? transfer_->lastModified : kNoText; }

long HttpRequest::responseCode() const { return Finished() ? transfer_->responseCode : 0; }

const std::string& HttpRequest::url() const { return transfer_->url; }

int HttpRequest::PendingCount() { return HttpTransfer::Pending(); }

void HttpRequest::SetMaxBodyBytes(int64_t bytes) {
  maxBodyBytes.store(std::max<int64_t>(0, bytes), std::memory_order_relaxed);
}

void HttpRequest::SetSpoolFolder(const std::string& folder) {
  std::lock_guard lock(spoolMutex);
  SpoolFolder() = folder;
}

int64_t HttpRequest::MaxBodyBytes() { return maxBodyBytes.load(std::memory_order_relaxed); }

}  // namespace engine
