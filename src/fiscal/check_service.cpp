/*
 * Sends one receipt query over HTTP and reduces what can happen to a ServiceReply. ask_service
 * checks the address first, posts the form under a lock shared by the whole process, and passes
 * the body to read_check_answer. A refused address, a transport exception and an unreadable body
 * all end in `error`.
 */
#include "fiscal/check_service.h"

#include <cctype>
#include <exception>
#include <mutex>

#include "common/percent_encoding.h"
#include "recognition/ai_connection_check.h"

namespace avans::fiscal {
namespace {

constexpr const char* kService = "Сервис проверки чеков";

// Only `url` is lowered, so `scheme` must be given in lower case.
bool starts_with_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return true;
}

// Why the token may not go to `url`; empty when it may.
std::string refused_address(std::string_view url) {
  if (!starts_with_scheme(url, "https://") && !starts_with_scheme(url, "http://")) {
    return "Адрес сервиса проверки чеков должен начинаться с https://";
  }
  if (recognition::sends_in_clear_elsewhere(url)) {
    return "Адрес сервиса проверки чеков должен начинаться с https://: по http токен ушел бы по "
           "сети в открытом виде";
  }
  return {};
}

// The local static is initialised once, even when threads race to the first call.
std::mutex& one_at_a_time() {
  static std::mutex mutex;
  return mutex;
}

ServiceReply failed(std::string error) {
  ServiceReply reply;
  reply.error = std::move(error);
  return reply;
}

// The transport's own words (curl's are English) with the program's in front.
std::string transport_failure(std::string_view what, const ServiceLimits& limits) {
  // The kind of failure is told from words in the exception's text, so these branches depend on
  // the transport's wording.
  if (what.find("слишком велик") != std::string_view::npos) {
    return "Ответ сервиса проверки чеков слишком велик";
  }
  if (what.find("timed out") != std::string_view::npos ||
      what.find("Timeout") != std::string_view::npos) {
    return std::string(kService) + " не ответил за " + std::to_string(limits.total.count() / 1000) +
           " с (" + std::string(what) + ")";
  }
  return "Не удалось связаться с сервисом проверки чеков: " + std::string(what);
}

}  // namespace

std::string without_secret(std::string text, std::string_view secret) {
  // An empty secret would be found at every position.
  if (secret.empty()) return text;
  // The search resumes after the three inserted asterisks; a secret made of asterisks would
  // otherwise be found in its own replacement and the loop would not end.
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

ServiceReply ask_service(const ServiceAccess& access, std::string_view qr_text,
                         recognition::HttpClient& http, const ServiceLimits& limits) {
  if (const std::string refusal = refused_address(access.url); !refusal.empty()) {
    return failed(refusal);
  }
  // Both values are encoded, since a raw '&' in the QR text would end the qrraw field early.
  const std::string body =
      "token=" + percent_encode(access.token) + "&qrraw=" + percent_encode(qr_text);
  recognition::HttpRequest request;
  request.url = access.url;
  request.headers = {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"};
  request.body = body;
  request.connect_timeout = limits.connect;
  request.total_timeout = limits.total;
  request.extra_ca_file = access.extra_ca_file;
  // One byte past the reader's bound, so that an answer of just that size is still read.
  request.max_response_bytes = kMaxAnswerBytes + 1;

  recognition::HttpResponse response;
  try {
    // Held for the post alone and released on an exception too; the answer is read outside it.
    const std::lock_guard<std::mutex> lock(one_at_a_time());
    response = http.post(request);
  } catch (const std::exception& e) {
    return failed(without_secret(transport_failure(e.what(), limits), access.token));
  }
  CheckAnswer answer = read_check_answer(response.body);
  // The body is judged before the HTTP status: an answer of the protocol counts even under an
  // error status, which serves only to word the failure of an unreadable body.
  if (answer.code < 0) {
    if (response.status < 200 || response.status > 299) {
      return failed(std::string(kService) + " ответил HTTP " + std::to_string(response.status));
    }
    return failed(std::string(kService) + " ответил не по протоколу: " + answer.message);
  }
  answer.message = without_secret(std::move(answer.message), access.token);
  ServiceReply reply;
  reply.answer = std::move(answer);
  return reply;
}

}  // namespace avans::fiscal
