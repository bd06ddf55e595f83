#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct HttpTransfer;

// A GET of an http or https URL. The transfer runs on the HTTP worker thread;
// the game polls this object once per frame. Reading its state takes no lock and allocates
// nothing. Dropping the last reference aborts the transfer without waiting for it.
class HttpRequest {
 public:
  // Starts at once. Any other scheme (file:// included) fails at once with
  // "Unsupported protocol", touching nothing.
  static std::shared_ptr<HttpRequest> Get(const std::string& url);
  // The same with a size limit of its own instead of MaxBodyBytes().
  static std::shared_ptr<HttpRequest> Get(const std::string& url, int64_t maxBodyBytes);
  // http:// or https://, in any case.
  static bool IsWebAddress(std::string_view url);

  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Finished, with success or failure.
  bool isDone() const;
  // Received bytes over Content-Length while that is known, 0 while it is not; exactly 1
  // once done, whatever the outcome.
  float progress() const;
  // Empty on success; otherwise curl's wording for the failure, such as "Couldn't resolve
  // host name". HTTP 4xx and 5xx answers are failures. Empty until done.
  const std::string& error() const;
  // The body passed the size limit; error() is set too.
  bool tooLarge() const;
  // Body bytes received so far (kept after a failure, whose body itself is dropped).
  int64_t downloadedBytes() const;
  // The Content-Length the server announced, -1 while none is known.
  int64_t expectedBytes() const;
  // Once done and successful: the body's end was marked only by the server closing the
  // connection (no length, not chunked), so a cut connection would look the same.
  bool closeDelimited() const;
  // The whole body once done and successful; empty before that.
  const std::vector<uint8_t>& bytes() const;
  std::string text() const;
  // Moves the whole body out (empty before done); bytes() is empty afterwards.
  std::vector<uint8_t> TakeBytes();
  // The final answer's ETag and Last-Modified, as sent; empty when it sent none.
  const std::string& etag() const;
  const std::string& lastModified() const;
  // The final HTTP status once done (0 when no answer came).
  long responseCode() const;
  const std::string& url() const;

  // Requests started and neither done nor released yet.
  static int PendingCount();
  // Largest body a new request accepts (default 256 MiB); larger ones fail as tooLarge.
  static void SetMaxBodyBytes(int64_t bytes);
  static int64_t MaxBodyBytes();
  // Where a body whose length the server does not say is kept while it comes (the
  // system's temporary folder until set): it never waits in memory, and one past the
  // limit is refused there. Read once the body is whole.
  static void SetSpoolFolder(const std::string& folder);

 private:
  explicit HttpRequest(std::shared_ptr<HttpTransfer> transfer);
  // True once done; the first look at a failed request writes its details to the log.
  bool Finished() const;

  std::shared_ptr<HttpTransfer> transfer_;
};

}  // namespace engine
