// One HTTP GET over libcurl, with the probe's waiting rules and its failures sorted into the
// kinds the probe reports.
//
// Waiting: making the connection (TCP and, for https, the TLS handshake) has its own limit;
// once connected, every wait for response bytes has a limit of its own, measured from the
// moment bytes last arrived, so a slow but steady answer is not cut off while a silent
// server is. The whole exchange has a longer limit still, so that a server sending a byte
// now and then cannot hold the probe without end.
//
// Safety: the server's certificate is always verified; redirects are not followed, so the
// request's headers never reach another host; only https is accepted, and plain http only
// for a server on this machine's loopback interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace avans::probe {

struct HttpGetRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent even when a value is empty
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds silence_timeout{10'000};
  std::chrono::milliseconds total_timeout{60'000};  // from the start, connecting included
  std::string ca_bundle;  // PEM file of trusted authorities; empty for the system's own
  std::size_t max_body_bytes = 32u << 20;
};

enum class HttpOutcome {
  kResponse,         // a complete response arrived, whatever its status
  kNoConnection,     // not connected, or the connection broke before any response came
  kResponseTimeout,  // connected, then the server fell silent or the whole limit ran out
  kOtherFailure,     // a bad address, a body that broke off or cannot be decoded, and the rest
};

struct HttpGetResult {
  HttpOutcome outcome = HttpOutcome::kOtherFailure;
  long status = 0;
  std::string reason;  // the status line's reason phrase, or the standard one when it has none
  std::string body;
  std::string description;  // one line saying what failed; empty for a response
};

// Never throws for a failure of the exchange; that is reported in the result.
HttpGetResult http_get(const HttpGetRequest& request);

// Why `url` may not be queried (malformed, or a scheme other than https outside loopback),
// or "" when it may.
std::string address_problem(const std::string& url);

// The standard reason phrase of an HTTP status code, or "" for an unknown code.
std::string standard_reason_phrase(long status);

}  // namespace avans::probe
