// An HTTP/1.1 request as the local server reads it, and the reading of its head (request line
// and header fields) from the bytes received so far. The reader is strict and bounded: it never
// looks at more than the head limit, never scans the same bytes twice while a head trickles in,
// and refuses what a browser never sends (a chunked body, a malformed or doubled length).
// Plain functions and values; no thread-safety concerns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace avans::shell {

struct WebLimits {
  std::size_t max_head_bytes = 64 * 1024;  // request line and every header field together
  std::size_t max_header_count = 100;
  std::size_t max_body_bytes = 64u * 1024 * 1024;
};

struct WebRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // the target's path, percent-decoded
  int minor_version = 1;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::size_t content_length = 0;
  std::string body;

  // The value of the first field of that name (compared without case), or "".
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
  // Whether the client lets the connection serve another request after this one.
  bool keep_alive() const;
};

enum class HeadStatus {
  kIncomplete,      // the head has not ended yet and is within the limits
  kComplete,        // `request` holds the head; `head_size` bytes of the buffer were its head
  kMalformed,       // 400
  kTooLarge,        // 431: the head is over max_head_bytes or has too many fields
  kNotImplemented,  // 501: a Transfer-Encoding (chunked bodies are not read)
};

// Reads a request head from the start of `buffer`. `scanned` carries how far an earlier call
// looked for the head's end, so that a head arriving a byte at a time costs linear time;
// start it at 0 for each request. The body's length is not held against its limit here: the
// server first decides whether to answer the request at all.
struct HeadResult {
  HeadStatus status = HeadStatus::kIncomplete;
  std::size_t head_size = 0;
  std::string problem;  // what was wrong, for the refusal's message
};
HeadResult read_request_head(std::string_view buffer, std::size_t& scanned, const WebLimits& limits,
                             WebRequest& request);

// `text` with %XX sequences decoded; false for a broken sequence or a decoded NUL.
bool percent_decode(std::string_view text, std::string& out);

}  // namespace avans::shell
