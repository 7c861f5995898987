/*
 * Feeds literal request heads to the reader and checks the status, the parsed values and how many
 * bytes were taken. Most cases hand over the whole text at once through a helper; one grows the
 * buffer a byte at a time and keeps the search position between calls, as a connection does. No
 * socket is involved.
 */
#include "shell/web_request.h"

#include <gtest/gtest.h>

#include <string>

namespace avans::shell {
namespace {

// Starts the search position at 0 for each call, so every call is a first look at its bytes.
HeadResult read_all(const std::string& bytes, WebRequest& request, WebLimits limits = {}) {
  std::size_t scanned = 0;
  return read_request_head(bytes, scanned, limits, request);
}

TEST(WebRequestHead, ReadsTheHeadAndLeavesTheBody) {
  // Mixes the case of field names and pads a value with spaces, so the lookups below depend on
  // caseless names and trimmed values.
  const std::string bytes =
      "POST /api/py_get_report?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n"
      "content-length: 4\r\nX-App-Token:  abc \r\n\r\n[1] GET";
  WebRequest r;
  const HeadResult head = read_all(bytes, r);
  ASSERT_EQ(head.status, HeadStatus::kComplete) << head.problem;
  // The reader stops at the blank line and does not apply the length: both the four body bytes
  // "[1] " and the "GET" behind them remain.
  EXPECT_EQ(bytes.substr(head.head_size), "[1] GET");
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api/py_get_report?x=1");
  EXPECT_EQ(r.path, "/api/py_get_report");
  EXPECT_EQ(r.content_length, 4u);
  EXPECT_EQ(r.header("x-app-token"), "abc");
  EXPECT_EQ(r.header("Origin"), "");
  EXPECT_FALSE(r.has_header("Origin"));
  EXPECT_TRUE(r.keep_alive());
}

TEST(WebRequestHead, AHeadArrivingByteByByteIsFoundOnce) {
  // Uses bare '\n' line ends, which the reader accepts as well as "\r\n".
  const std::string bytes = "GET /css/a%20b.css HTTP/1.0\nConnection: keep-alive\n\nrest";
  WebRequest r;
  std::size_t scanned = 0;
  HeadResult head;
  std::size_t fed = 0;
  // A default HeadResult is incomplete, which lets the loop start; it ends at the first call that
  // reports anything else.
  while (head.status == HeadStatus::kIncomplete && fed < bytes.size()) {
    ++fed;
    head = read_request_head(std::string_view(bytes).substr(0, fed), scanned, {}, r);
    if (head.status == HeadStatus::kIncomplete) {
      // Below the head limit, an incomplete read marks every byte given so far as searched.
      EXPECT_EQ(scanned, fed);
    }
  }
  ASSERT_EQ(head.status, HeadStatus::kComplete);
  // The 4 is the length of "rest", which must still be unfed when the head completes.
  EXPECT_EQ(fed, bytes.size() - 4);  // complete at the blank line, not later
  EXPECT_EQ(r.path, "/css/a b.css");
  EXPECT_EQ(r.minor_version, 0);
  EXPECT_TRUE(r.keep_alive());
}

// Each text ends with a blank line, so the reader gets past the search and the status comes from
// the parse, not from a missing end.
TEST(WebRequestHead, RefusesWhatABrowserNeverSends) {
  struct Case {
    const char* what;
    std::string bytes;
    HeadStatus status;
  } cases[] = {
      {"no target", "GET\r\n\r\n", HeadStatus::kMalformed},
      {"absolute target", "GET http://x/ HTTP/1.1\r\n\r\n", HeadStatus::kMalformed},
      {"other version", "GET / HTTP/2.0\r\n\r\n", HeadStatus::kMalformed},
      {"extra space", "GET /  HTTP/1.1\r\n\r\n", HeadStatus::kMalformed},
      {"field without colon", "GET / HTTP/1.1\r\nBad Header\r\n\r\n", HeadStatus::kMalformed},
      {"space in field name", "GET / HTTP/1.1\r\nX Y: 1\r\n\r\n", HeadStatus::kMalformed},
      {"folded field", "GET / HTTP/1.1\r\nA: 1\r\n 2\r\n\r\n", HeadStatus::kMalformed},
      {"control in value", "GET / HTTP/1.1\r\nA: 1\x01\r\n\r\n", HeadStatus::kMalformed},
      {"NUL in path", "GET /a%00b HTTP/1.1\r\n\r\n", HeadStatus::kMalformed},
      {"broken escape", "GET /a%4 HTTP/1.1\r\n\r\n", HeadStatus::kMalformed},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n",
       HeadStatus::kMalformed},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadStatus::kMalformed},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
       HeadStatus::kMalformed},
      {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
       HeadStatus::kMalformed},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       HeadStatus::kNotImplemented},
  };
  for (const Case& c : cases) {
    WebRequest r;
    EXPECT_EQ(read_all(c.bytes, r).status, c.status) << c.what;
  }
  // Repeated lengths that agree are accepted; the table above holds the pair that differs.
  WebRequest r;
  EXPECT_EQ(read_all("POST / HTTP/1.1\r\nContent-Length: 7\r\nContent-Length: 7\r\n\r\n", r).status,
            HeadStatus::kComplete);
  EXPECT_EQ(r.content_length, 7u);
}

TEST(WebRequestHead, HeadsOverTheLimitsAreRefusedWithoutWaitingForTheirEnd) {
  // In order: 1024 bytes of head, 10 fields, 1 MiB of body. The body limit plays no part in
  // reading a head.
  const WebLimits limits{1024, 10, 1 << 20};
  WebRequest r;
  // A request line that never ends: refused once the limit is reached.
  EXPECT_EQ(read_all("GET /" + std::string(2000, 'a'), r, limits).status, HeadStatus::kTooLarge);
  // 505 bytes are under the limit of 1024, so the same unfinished line is merely waited for.
  EXPECT_EQ(read_all("GET /" + std::string(500, 'a'), r, limits).status, HeadStatus::kIncomplete);
  std::string many = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 11; ++i) many += "A" + std::to_string(i) + ": 1\r\n";
  // The head is about a hundred bytes long, so it is the eleventh field that refuses it, not the
  // size.
  EXPECT_EQ(read_all(many + "\r\n", r, limits).status, HeadStatus::kTooLarge);
  std::string ten = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 10; ++i) ten += "A" + std::to_string(i) + ": 1\r\n";
  // Exactly ten fields still pass, which pins the limit as inclusive.
  EXPECT_EQ(read_all(ten + "\r\n", r, limits).status, HeadStatus::kComplete);
}

// Covers each version with and without a Connection field, and with other letter case in its
// value.
TEST(WebRequestHead, ConnectionReuseFollowsTheVersionAndTheField) {
  struct Case {
    const char* head;
    bool keep_alive;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
  };
  for (const Case& c : cases) {
    WebRequest r;
    // An assertion rather than an expectation, since keep_alive on a head that failed to parse
    // would say nothing about the rule.
    ASSERT_EQ(read_all(c.head, r).status, HeadStatus::kComplete) << c.head;
    EXPECT_EQ(r.keep_alive(), c.keep_alive) << c.head;
  }
}

}  // namespace
}  // namespace avans::shell
