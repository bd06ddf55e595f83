#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace contentserver {

// The head of one HTTP/1.x request, read strictly: a server that only hands out files has
// no reason to guess at what a lenient parser would accept (and a proxy in front of it
// might read differently).
struct RequestHead {
  // 0 when the head reads; else the status to answer with before closing the connection.
  int status = 0;
  std::string method;
  std::string target;  // as sent, before any decoding
  bool http10 = false;
  bool keepAlive = true;
  // Length of the body announced; -1 when it came without a length (chunked).
  int64_t bodyLength = 0;

  // `head` is everything before the blank line that ends it.
  static RequestHead Parse(std::string_view head);
};

}  // namespace contentserver
