// "Проверить подключение" of the check in the tax service: one request with a made-up QR code
// (nothing of the user's receipts) under the address and token as typed, so that a wrong address
// or token shows before a receipt is checked. Any answer of the protocol but code 5 means the
// service is reached and understood the request; code 5 (a refused token among its causes) and
// every failure of the request are told as the service or the transport words them, without the
// token.
#pragma once

#include <string>

#include "fiscal/check_service.h"

namespace avans::fiscal {

struct ServiceConnectionCheck {
  bool works = false;
  std::string message;  // in Russian: what the service said, or what went wrong
};

// Never throws. Nothing is sent when the address or the token is empty.
ServiceConnectionCheck check_service_connection(
    const ServiceAccess& access, recognition::HttpClient& http = recognition::curl_http_client(),
    const ServiceLimits& limits = {});

// The QR code's text the connection check sends.
inline constexpr const char* kConnectionCheckQr =
    "t=20240101T0000&s=1.00&fn=0000000000000000&i=1&fp=1&n=1";

}  // namespace avans::fiscal
