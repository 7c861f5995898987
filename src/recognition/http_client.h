// Outbound HTTP for the model providers: one small seam, so the providers can be driven by a
// fake in tests, and one libcurl implementation for the program. Every provider request is a
// POST with a bounded connect time and a bounded whole-request time; TLS is always verified
// against the system's authorities, optionally together with an extra PEM bundle.
//
// Bodies and form parts are views: the caller keeps them alive for the call, so a large image
// is never copied on its way out. Header lines may carry secrets and are never logged.
// Thread-safe: every call uses its own connection and shares nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace avans::recognition {

struct HttpFormPart {
  std::string name;
  std::string_view data;     // not copied
  std::string file_name;     // empty for a plain form field
  std::string content_type;  // empty for none
};

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // complete header lines, "Name: value"
  std::string_view body;             // not copied; ignored when `form` or `body_parts` is given
  // A body sent as these pieces one after another, never joined in memory: the request around
  // a large image goes out from the image's own Base64 text. Not copied; ignored with `form`.
  std::vector<std::string_view> body_parts;
  std::vector<HttpFormPart> form;  // a multipart/form-data body when not empty
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds total_timeout{600'000};
  std::string extra_ca_file;  // PEM authorities trusted besides the system's; empty for none
  // A longer answer is cut off, and the call fails: a server that streams without end must not
  // take all memory. A model's reply is far smaller than the default.
  std::size_t max_response_bytes = std::size_t{256} << 20;
};

// The whole body of a request that is not a form: `body`, or its parts joined (for tests).
std::string joined_body(const HttpRequest& request);

struct HttpResponse {
  long status = 0;
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends one POST and returns whatever status the server answered. Throws std::runtime_error
  // with the transport's own description when no answer came back (no server, refused
  // connection, untrusted certificate, time-out, unreadable extra bundle).
  virtual HttpResponse post(const HttpRequest& request) = 0;
};

// The program's client over libcurl: only http and https, no redirects followed.
HttpClient& curl_http_client();

}  // namespace avans::recognition
