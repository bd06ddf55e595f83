#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace engine {

// One GET shared between the request that owns it (main thread) and the HTTP worker.
// The worker writes the result fields and then sets `done` (release); the owner reads
// them only after seeing `done` (acquire), so they need no lock of their own.
struct HttpTransfer {
  HttpTransfer(std::string address, int64_t bodyLimit, std::string spoolDir = {});
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Counts the transfer as pending until it completes or its owner lets it go.
  void MarkPending();
  void Settle();
  // Publishes the outcome; the transfer is done afterwards.
  void Complete(CURLcode code, long status);
  static int Pending();

  const std::string url;
  const int64_t maxBodyBytes;
  // Where a body of unknown length waits until it is whole (never in memory before);
  // the temporary file has no name there once opened, so nothing is ever left behind.
  const std::string spoolFolder;

  std::atomic<bool> done{false};
  std::atomic<bool> released{false};
  std::atomic<bool> failureLogged{false};
  std::atomic<int64_t> received{0};
  std::atomic<int64_t> expected{-1};  // Content-Length, -1 while unknown

  // Result, valid once `done` is set.
  std::vector<uint8_t> body;
  std::string error;
  std::string detail;  // the longer wording, for the log
  long responseCode = 0;
  bool tooLarge = false;
  bool closeDelimited = false;
  // The validators of the final answer, as the server sent them; empty when it did not.
  std::string etag;
  std::string lastModified;

  // Worker only.
  CURL* easy = nullptr;
  bool overflowed = false;
  bool chunked = false;  // the last answer's body came in chunks
  int spoolFd = -1;
  std::string spoolError;
  char errorBuffer[CURL_ERROR_SIZE] = {};

 private:
  std::atomic<bool> settled_{false};
};

}  // namespace engine
