/*
 * Turns one person into a request URL, performs the GET and reduces whatever comes back to a
 * parsed value, or to one printed line and null. The steps run in a fixed order: address, outcome
 * of the exchange, HTTP status, nesting depth, parsing. Each one returns at its first failure, so
 * at most one line is printed and later steps can rely on the earlier ones.
 */
#include "probe/screening_query.h"

#include "probe/form_encoding.h"
#include "probe/http_get.h"
#include "probe/json_nesting.h"

namespace avans::probe {

namespace {

constexpr char kNoConnectionLine[] = "Ошибка подключения: проверьте сеть или доступность сервера.";
constexpr char kTimeoutLine[] = "Ошибка: Время ожидания ответа истекло.";
constexpr char kNotJsonLine[] = "Ошибка: Сервер вернул ответ не в формате JSON.";

void report_unexpected(std::ostream& out, const std::string& description) {
  out << "Произошла непредвиденная ошибка: " << description << '\n';
}

// "404 Client Error: Not Found for url: https://…"
std::string status_description(long status, const std::string& reason, const std::string& url) {
  // The caller passes only 400 to 599, so one comparison splits the two classes: 404 is a client
  // error, 503 a server error.
  std::string text = std::to_string(status) + (status < 500 ? " Client Error" : " Server Error");
  // Without a reason the colon goes too: "599 Server Error for url: ...".
  if (!reason.empty()) text += ": " + reason;
  return text + " for url: " + url;
}

// The endpoint's address, or an empty string after reporting why there is none.
std::string query_url(const ProbeSettings& settings, const std::string& query, std::ostream& out) {
  std::string address = settings.service_address;
  if (address.empty()) {
    report_unexpected(out, "не задан адрес сервиса (переменная окружения SCREENING_API_URL)");
    return "";
  }
  if (address.find_first_of("?#") != std::string::npos) {
    report_unexpected(out, "адрес сервиса \"" + address + "\" не должен содержать ? или #");
    return "";
  }
  if (std::string why = address_problem(address); !why.empty()) {
    report_unexpected(out, why);
    return "";
  }
  // "https://host/" and "https://host" name the same service.
  while (address.ends_with('/')) address.pop_back();
  return address + kEndpointPath + "?" + query;
}

}  // namespace

nlohmann::json check_terrorist(const std::string& fio, const std::string& birth_date,
                               const ProbeSettings& settings, std::ostream& out,
                               const QueryLimits& limits) {
  HttpGetRequest request;
  request.url = query_url(settings, form_encode({{"data", birth_date}, {"fio", fio}}), out);
  // query_url has already printed the reason.
  if (request.url.empty()) return nullptr;
  request.headers = {{"X-API-Key", settings.api_key}};
  request.connect_timeout = limits.connect_timeout;
  request.silence_timeout = limits.silence_timeout;
  request.total_timeout = limits.total_timeout;
  request.ca_bundle = settings.ca_bundle;

  const HttpGetResult result = http_get(request);
  switch (result.outcome) {
    case HttpOutcome::kNoConnection:
      out << kNoConnectionLine << '\n';
      return nullptr;
    case HttpOutcome::kResponseTimeout:
      out << kTimeoutLine << '\n';
      return nullptr;
    case HttpOutcome::kOtherFailure:
      report_unexpected(out, result.description);
      return nullptr;
    case HttpOutcome::kResponse:
      break;
  }
  // Other statuses go on to the body: a 302 with an HTML page ends as an answer that is not JSON.
  if (result.status >= 400 && result.status <= 599) {
    out << "HTTP ошибка: " << status_description(result.status, result.reason, request.url) << '\n';
    return nullptr;
  }
  // The depth is checked before parsing, so that no over-deep value is ever built.
  if (nests_deeper_than(result.body, kMaxAnswerDepth)) {
    out << kNotJsonLine << '\n';
    return nullptr;
  }
  // With exceptions turned off by the last argument, malformed text yields a discarded value
  // instead of throwing.
  nlohmann::json answer = nlohmann::json::parse(result.body, nullptr, false);
  if (answer.is_discarded()) {
    out << kNotJsonLine << '\n';
    return nullptr;
  }
  // A body of "null" gives the same value as a failure; only the absence of a printed line tells
  // them apart.
  return answer;
}

}  // namespace avans::probe
