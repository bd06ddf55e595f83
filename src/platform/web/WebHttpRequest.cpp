// HTTP for the browser build: every GET goes through the page's own loader
// (emscripten_fetch), whose callbacks arrive on the main thread between frames. The face,
// the failure texts and the size limit are the desktop's, so the loaders above behave alike.
#include <emscripten/fetch.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/net/HttpRequest.h"

namespace engine {

// State shared by the request and its fetch callbacks. Once done is set the result stands: an
// empty error means success. pending is true while the transfer is counted in pendingTransfers.
struct HttpTransfer {
  std::string url;
  int64_t maxBodyBytes = 0;
  emscripten_fetch_t* fetch = nullptr;  // while in flight
  bool done = false;
  bool pending = false;
  bool failureLogged = false;
  int64_t received = 0;
  // -1 until the page reports a length above zero.
  int64_t expected = -1;
  std::vector<uint8_t> body;
  std::string error;
  std::string detail;
  long responseCode = 0;
  bool tooLarge = false;
  std::string etag, lastModified;
};

namespace {

constexpr int64_t kDefaultMaxBodyBytes = int64_t{256} * 1024 * 1024;
std::atomic<int64_t> maxBodyBytes{kDefaultMaxBodyBytes};
std::atomic<int> pendingTransfers{0};

// Handed out by reference while a transfer is unfinished, so such a reference stays empty; callers
// must ask again after the end.
const std::string kNoText;
const std::vector<uint8_t> kNoBytes;

// The desktop's wording for each way a transfer can end (curl's own texts).
constexpr const char* kRefused = "Unsupported protocol";
constexpr const char* kNoAnswer = "Couldn't connect to server";
constexpr const char* kHttpError = "HTTP response code said error";
constexpr const char* kTooLarge = "Maximum file size exceeded";
constexpr const char* kShort = "Transferred a partial file";
constexpr const char* kAborted = "Operation was aborted by an application callback";

// Drops the query, the fragment and any user info, so these stay out of the log: after the scheme,
// user:pw@host/a?k=1 becomes host/a.
std::string LoggableUrl(const std::string& url) {
  std::string shown = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = shown.find("://");
  if (scheme == std::string::npos) return shown;
  const size_t hostStart = scheme + 3;
  const size_t hostEnd = shown.find('/', hostStart);
  // Searching backwards from the end of the host skips an @ in the path, which is not user info.
  const size_t at = shown.rfind('@', hostEnd == std::string::npos ? shown.size() : hostEnd);
  if (at != std::string::npos && at >= hostStart) shown.erase(hostStart, at + 1 - hostStart);
  return shown;
}

// The flag makes a repeated call harmless, so the counter drops once per transfer although
// success, failure and the destructor all come through here.
void Settle(HttpTransfer& t) {
  if (t.pending) {
    t.pending = false;
    pendingTransfers.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void Fail(HttpTransfer& t, const char* error, std::string detail) {
  t.error = error;
  t.detail = detail.empty() ? std::string(error) : std::move(detail);
  // Swapping with an empty vector gives the memory back at once; clear() would keep the capacity.
  std::vector<uint8_t>().swap(t.body);
  t.done = true;
  Settle(t);
}

// Each fetch holds one reference to its transfer until it ends, so a released request's
// late callback finds its transfer still there. The reference is dropped before the fetch
// is closed: closing one in flight calls its error callback at once, which then finds no
// transfer and leaves it alone.
HttpTransfer* TransferOf(emscripten_fetch_t* f) {
  auto* holder = static_cast<std::shared_ptr<HttpTransfer>*>(f->userData);
  return holder ? holder->get() : nullptr;
}

void EndFetch(emscripten_fetch_t* f) {
  auto* holder = static_cast<std::shared_ptr<HttpTransfer>*>(f->userData);
  if (!holder) return;
  f->userData = nullptr;
  // The local reference keeps the transfer alive until its fetch pointer is cleared. It may be the
  // last one, so callbacks must not touch the transfer after EndFetch returns.
  const std::shared_ptr<HttpTransfer> transfer = std::move(*holder);
  delete holder;
  transfer->fetch = nullptr;
  emscripten_fetch_close(f);
}

// The answer's ETag and Last-Modified, as the server sent them (the browser may join
// repeated headers; the value is kept as given).
void ReadValidators(emscripten_fetch_t* f, HttpTransfer& t) {
  const size_t length = emscripten_fetch_get_response_headers_length(f);
  if (length == 0) return;
  std::string text(length + 1, '\0');
  emscripten_fetch_get_response_headers(f, text.data(), text.size());
  char** headers = emscripten_fetch_unpack_response_headers(text.c_str());
  if (!headers) return;
  // The unpacked array alternates names and values and ends with a null. Header names ignore case,
  // hence the lowering before the comparison.
  for (char** h = headers; h[0] && h[1]; h += 2) {
    std::string name(h[0]);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value(h[1]);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    if (name == "etag") t.etag = value;
    if (name == "last-modified") t.lastModified = value;
  }
  emscripten_fetch_free_unpacked_response_headers(headers);
}

void OnSuccess(emscripten_fetch_t* f) {
  if (!TransferOf(f)) return;
  HttpTransfer& t = *TransferOf(f);
  t.responseCode = f->status;
  const int64_t size = static_cast<int64_t>(f->numBytes);
  t.received = size;
  if (f->totalBytes > 0) t.expected = static_cast<int64_t>(f->totalBytes);
  // The order decides which failure is reported: size first, then status, then a short body. An
  // oversized error page therefore counts as too large, not as an HTTP error.
  if (size > t.maxBodyBytes) {
    t.tooLarge = true;
    Fail(t, kTooLarge, "the body is larger than " + std::to_string(t.maxBodyBytes) + " bytes");
  } else if (f->status >= 400) {
    Fail(t, kHttpError, "The requested URL returned error: " + std::to_string(f->status));
  } else if (t.expected >= 0 && size < t.expected) {
    Fail(t, kShort, "");
  } else {
    ReadValidators(f, t);
    // The body is copied because closing the fetch below frees its data.
    t.body.assign(reinterpret_cast<const uint8_t*>(f->data), reinterpret_cast<const uint8_t*>(f->data) + size);
    t.done = true;
    Settle(t);
  }
  EndFetch(f);
}

void OnError(emscripten_fetch_t* f) {
  if (!TransferOf(f)) return;  // being closed by us
  HttpTransfer& t = *TransferOf(f);
  if (!t.done) {
    t.responseCode = f->status;
    // Without an HTTP error status, for example 0 when no response came, the failure is reported
    // as no answer.
    if (f->status >= 400) {
      Fail(t, kHttpError, "The requested URL returned error: " + std::to_string(f->status));
    } else {
      // The page is not told why (no host, refused, blocked by the browser): one text for all.
      Fail(t, kNoAnswer, std::string(kNoAnswer) + " (the browser gave no answer)");
    }
  }
  EndFetch(f);
}

void OnProgress(emscripten_fetch_t* f) {
  if (!TransferOf(f)) return;
  HttpTransfer& t = *TransferOf(f);
  if (t.done) return;
  if (f->totalBytes > 0) t.expected = static_cast<int64_t>(f->totalBytes);
  t.received = static_cast<int64_t>(f->dataOffset + f->numBytes);
  // The announced length alone is enough to stop: with a limit of 100 MB, a 300 MB answer fails at
  // the first progress report that carries its length, not after 100 MB have arrived.
  if (t.received > t.maxBodyBytes || t.expected > t.maxBodyBytes) {
    t.tooLarge = true;
    Fail(t, kTooLarge, "the body is larger than " + std::to_string(t.maxBodyBytes) + " bytes");
    EndFetch(f);  // stops the download
  }
}

}  // namespace

// Looks at the scheme only, in any letter case; whether a host follows is not checked.
bool HttpRequest::IsWebAddress(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url) {
  // The limit is copied into the transfer, so a later SetMaxBodyBytes does not touch requests
  // already started.
  return Get(url, maxBodyBytes.load(std::memory_order_relaxed));
}

// Returns a request in every case: a refused address or a fetch that cannot start gives one that
// is already done, with its error set.
std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url, int64_t maxBody) {
  auto t = std::make_shared<HttpTransfer>();
  t->url = url;
  // A negative limit becomes 0, which fails any body that is not empty.
  t->maxBodyBytes = std::max<int64_t>(0, maxBody);
  // Counted before anything can fail, because Fail settles the count again.
  t->pending = true;
  pendingTransfers.fetch_add(1, std::memory_order_acq_rel);
  if (!IsWebAddress(url)) {
    Fail(*t, kRefused, "only http and https addresses are fetched");
  } else {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    // The fetch owns this heap copy of the pointer, and EndFetch deletes it. If no fetch comes
    // back, EndFetch has nothing to work from, so it is deleted below.
    attr.userData = new std::shared_ptr<HttpTransfer>(t);
    t->fetch = emscripten_fetch(&attr, url.c_str());
    if (!t->fetch) {
      delete static_cast<std::shared_ptr<HttpTransfer>*>(attr.userData);
      Fail(*t, kNoAnswer, "the page could not start a fetch");
    }
  }
  return std::shared_ptr<HttpRequest>(new HttpRequest(std::move(t)));
}

HttpRequest::HttpRequest(std::shared_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}

// Marks an unfinished transfer as aborted before closing its fetch, which stops the download.
// Setting failureLogged keeps a deliberate release from being logged as a failure.
HttpRequest::~HttpRequest() {
  HttpTransfer& t = *transfer_;
  if (!t.done) {
    Fail(t, kAborted, "released before it finished");
    t.failureLogged = true;
  }
  Settle(t);
  if (t.fetch) EndFetch(t.fetch);
}

// Tells whether the transfer has ended and logs a failure the first time it is asked afterwards.
// The accessors go through here, so whichever is called first writes the line, and a failed
// request nobody asks about logs nothing.
bool HttpRequest::Finished() const {
  HttpTransfer& t = *transfer_;
  if (!t.done) return false;
  if (!t.error.empty() && !t.failureLogged) {
    t.failureLogged = true;
    Log::Format("HTTP GET {} failed: {}", LoggableUrl(t.url), t.detail);
  }
  return true;
}

bool HttpRequest::isDone() const { return Finished(); }

float HttpRequest::progress() const {
  // A failed transfer also reports 1.
  if (Finished()) return 1.0f;
  const HttpTransfer& t = *transfer_;
  if (t.expected <= 0) return 0.0f;
  // 300 of 1200 bytes gives 0.25; the cap covers more bytes arriving than were announced.
  return static_cast<float>(std::min(1.0, static_cast<double>(t.received) / static_cast<double>(t.expected)));
}

const std::string& HttpRequest::error() const { return Finished() ? transfer_->error : kNoText; }
bool HttpRequest::tooLarge() const { return Finished() && transfer_->tooLarge; }
// These two counts skip Finished, so they can be followed while the download runs.
int64_t HttpRequest::downloadedBytes() const { return transfer_->received; }
int64_t HttpRequest::expectedBytes() const { return transfer_->expected; }
// The page's loader hides how a body was framed; a short body against its length fails.
bool HttpRequest::closeDelimited() const { return false; }
const std::vector<uint8_t>& HttpRequest::bytes() const { return Finished() ? transfer_->body : kNoBytes; }

std::vector<uint8_t> HttpRequest::TakeBytes() {
  if (!Finished()) return {};
  // Moves the body out without copying; bytes() and text() are empty from then on.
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
// Counts transfers that have not ended; a finished request still held by its owner is not among
// them.
int HttpRequest::PendingCount() { return pendingTransfers.load(std::memory_order_acquire); }

void HttpRequest::SetMaxBodyBytes(int64_t bytes) {
  maxBodyBytes.store(std::max<int64_t>(0, bytes), std::memory_order_relaxed);
}

int64_t HttpRequest::MaxBodyBytes() { return maxBodyBytes.load(std::memory_order_relaxed); }

}  // namespace engine
