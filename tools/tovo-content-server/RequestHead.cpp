/*
 * Turns the text of one HTTP/1.x request head into a RequestHead in a single pass: the request
 * line first, then each header line. The small helpers work on views into the caller's text, while
 * the method and target are copied out, so the result does not depend on that text afterwards. The
 * first broken rule ends the pass through Refuse, which sets the status to answer with. Framing is
 * settled last, once every header has been seen.
 */
#include "RequestHead.h"

#include <cctype>

namespace contentserver {
namespace {

constexpr size_t kMaxHeaderLines = 100;

bool IsTokenChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  for (const char allowed : std::string_view("!#$%&'*+-.^_`|~")) {
    if (c == static_cast<unsigned char>(allowed)) return true;
  }
  return false;
}

// An empty text is no token, so a header line that starts with its colon is refused.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsTokenChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only, as the length header must be; false past 2^62 or for anything else.
bool ReadLength(std::string_view text, int64_t& out) {
  // Eighteen digits stay below 10^18, which fits int64_t, so the loop needs no overflow check.
  if (text.empty() || text.size() > 18) return false;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

// True when the comma-separated header value holds `word` (any case).
bool ListHas(std::string_view value, std::string_view word) {
  // `word` must be lower case, since only the items are lowered. "Keep-Alive, Close" is tested as
  // "keep-alive", then as "close".
  while (!value.empty()) {
    const size_t comma = value.find(',');
    if (Lower(Trim(value.substr(0, comma))) == word) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// Works on a copy of the head, so fields read before the error are kept in the answer. Keep-alive
// goes off because the end of a refused request cannot be relied on.
RequestHead Refuse(RequestHead head, int status) {
  head.status = status;
  head.keepAlive = false;
  return head;
}

}  // namespace

RequestHead RequestHead::Parse(std::string_view text) {
  RequestHead head;
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  const size_t first = line.find(' ');
  // A missing first space makes this npos too, so the next test covers both; a third space is
  // refused as well.
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return Refuse(head, 400);
  }
  head.method = std::string(line.substr(0, first));
  head.target = std::string(line.substr(first + 1, second - first - 1));
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(head.method) || head.target.empty()) return Refuse(head, 400);
  if (version == "HTTP/1.0") {
    head.http10 = true;
    head.keepAlive = false;
  } else if (version != "HTTP/1.1") {
    // "HTTP/2.0" gets 505, while "http/1.1" or other text gets 400, as the match is
    // case-sensitive.
    return Refuse(head, version.rfind("HTTP/", 0) == 0 ? 505 : 400);
  }

  bool sawLength = false;
  bool chunked = false;
  size_t lines = 0;
  while (!text.empty()) {
    end = text.find('\n');
    line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The hundredth header line still passes; one more gives 431.
    if (++lines > kMaxHeaderLines) return Refuse(head, 431);
    // A folded line, or space before the colon, is where two readers of one request
    // start to disagree.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return Refuse(head, 400);
    for (const char c : line) {
      // The line's own ending is already removed, so a carriage return found here stands inside
      // the line.
      if (c == '\0' || c == '\r') return Refuse(head, 400);
    }
    const std::string name = Lower(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (name == "content-length") {
      int64_t length = 0;
      // A repeated length passes only when it agrees: 5 and 5 is read as 5, 5 and 6 gives 400.
      if (!ReadLength(value, length) || (sawLength && length != head.bodyLength)) return Refuse(head, 400);
      sawLength = true;
      head.bodyLength = length;
    } else if (name == "transfer-encoding") {
      chunked = true;
    } else if (name == "connection") {
      if (ListHas(value, "close")) head.keepAlive = false;
      // HTTP/1.0 closes unless asked to stay open; HTTP/1.1 starts out kept alive, so the word
      // changes nothing there.
      if (head.http10 && ListHas(value, "keep-alive")) head.keepAlive = true;
    }
  }
  // A length and a transfer coding together is the classic way to smuggle a request.
  if (chunked && sawLength) return Refuse(head, 400);
  if (chunked) {
    head.bodyLength = -1;
    head.keepAlive = false;
  }
  return head;
}

}  // namespace contentserver
