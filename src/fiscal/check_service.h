// One request to a receipt-check service: `POST <url>` with the form fields `token` and `qrraw`
// (application/x-www-form-urlencoded), within 15 s to connect and 30 s in all, the answer read
// by fiscal/check_answer.h. The token goes only into the request's body: it is never part of a
// message, and whatever the service or the transport says is passed on with it cut out.
// The token travels over https, or over plain http to this machine alone. Requests go one at a
// time, whoever asks.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "fiscal/check_answer.h"
#include "recognition/http_client.h"

namespace avans::fiscal {

struct ServiceAccess {
  std::string url;
  std::string token;
  std::string extra_ca_file;  // PEM authorities trusted besides the system's (tests); or empty
};

struct ServiceLimits {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds total{30'000};
};

// What came of a request: the service's answer by the protocol, or `error` (in Russian, naming
// the service) when none came: the address refused before sending, no connection, a time-out,
// an answer too large or not of the protocol.
struct ServiceReply {
  std::optional<CheckAnswer> answer;
  std::string error;
};

ServiceReply ask_service(const ServiceAccess& access, std::string_view qr_text,
                         recognition::HttpClient& http = recognition::curl_http_client(),
                         const ServiceLimits& limits = {});

// `text` with every occurrence of `secret` replaced by "***".
std::string without_secret(std::string text, std::string_view secret);

}  // namespace avans::fiscal
