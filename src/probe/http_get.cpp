#include "probe/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace avans::probe {

namespace {

using Clock = std::chrono::steady_clock;

// State shared with libcurl's callbacks during one transfer.
struct Transfer {
  const HttpGetRequest* request = nullptr;
  bool connected = false;
  bool fell_silent = false;
  bool body_too_large = false;
  bool response_started = false;
  long status_in_line = 0;
  std::string reason;
  std::string body;
  Clock::time_point last_bytes{};

  void bytes_arrived() { last_bytes = Clock::now(); }
};

// "HTTP/1.1 404 Not Found" → 404 and "Not Found"; a later status line (after an interim
// response or a proxy's tunnel answer) replaces an earlier one.
void read_status_line(std::string_view line, Transfer& t) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const size_t code_at = line.find(' ');
  if (code_at == std::string_view::npos) return;
  std::string_view rest = line.substr(code_at + 1);
  const size_t reason_at = rest.find(' ');
  const std::string_view code = rest.substr(0, reason_at);
  long status = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return;
    status = status * 10 + (c - '0');
  }
  t.status_in_line = status;
  t.reason = reason_at == std::string_view::npos ? "" : std::string(rest.substr(reason_at + 1));
  if (status >= 200) t.response_started = true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  t.bytes_arrived();
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) read_status_line(line, t);
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  t.bytes_arrived();
  t.response_started = true;
  if (t.body.size() + size * count > t.request->max_body_bytes) {
    t.body_too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  t.body.append(data, size * count);
  return size * count;
}

// Called once the connection, TLS included, is up and just before the request goes out:
// from here on the wait for the answer is timed.
int on_connected(void* user, char*, char*, int, int) {
  auto& t = *static_cast<Transfer*>(user);
  t.connected = true;
  t.bytes_arrived();
  return CURL_PREREQFUNC_OK;
}

// libcurl calls this whenever the transfer is driven, moving or not.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (!t.connected) return 0;  // the connect limit is libcurl's own
  if (Clock::now() - t.last_bytes < t.request->silence_timeout) return 0;
  t.fell_silent = true;
  return 1;
}

bool is_loopback_host(std::string host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host == "::1") return true;
  // A dotted IPv4 address: four decimal parts of 0 to 255, none with a leading zero.
  std::string_view rest = host;
  for (int part = 0; part < 4; ++part) {
    const std::size_t end = std::min(rest.find('.'), rest.size());
    const std::string_view digits = rest.substr(0, end);
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(digits)) > 255 || (part == 0 && digits != "127")) {
      return false;
    }
    if ((part < 3) != (end < rest.size())) return false;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return true;
}

bool has_line_break_or_nul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// curl drops a header written as "Name:" with nothing after it; "Name;" sends it empty.
std::string header_line(const std::string& name, const std::string& value) {
  return value.empty() ? name + ";" : name + ": " + value;
}

HttpOutcome sort_failure(CURLcode code, const Transfer& t) {
  if (t.fell_silent) return HttpOutcome::kResponseTimeout;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      // The connect limit or the limit on the whole exchange, both kept by libcurl: before
      // the connection is up, either means that no connection could be made.
      return t.connected ? HttpOutcome::kResponseTimeout : HttpOutcome::kNoConnection;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpOutcome::kNoConnection;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // A connection that breaks before the answer begins is a connection failure; once the
      // answer has begun, it is a transfer that broke off.
      return t.response_started ? HttpOutcome::kOtherFailure : HttpOutcome::kNoConnection;
    default:
      return HttpOutcome::kOtherFailure;
  }
}

HttpGetResult failure(HttpOutcome outcome, std::string description) {
  HttpGetResult result;
  result.outcome = outcome;
  result.description = std::move(description);
  return result;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

void set_options(CURL* curl, const HttpGetRequest& request, Transfer& t, const HeaderList& headers,
                 char* error_text) {
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "screening-probe");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_bundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_bundle.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// Runs the transfer like curl_easy_perform, but wakes up exactly when the allowed silence
// runs out (curl_easy_perform would look only about once a second), so that the progress
// callback ends the transfer on time.
CURLcode perform(CURL* curl, const Transfer& t) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  int running = 1;
  while (running) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (!running) break;
    long wait_ms = 1000;
    curl_multi_timeout(multi.get(), &wait_ms);
    if (wait_ms < 0 || wait_ms > 1000) wait_ms = 1000;
    if (t.connected) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          t.last_bytes + t.request->silence_timeout - Clock::now());
      wait_ms = std::clamp<long>(left.count() + 1, 1, wait_ms);
    }
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait_ms), nullptr);
  }
  CURLcode code = CURLE_FAILED_INIT;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  curl_multi_remove_handle(multi.get(), curl);
  return code;
}

}  // namespace

HttpGetResult http_get(const HttpGetRequest& request) {
  if (std::string why = address_problem(request.url); !why.empty()) {
    return failure(HttpOutcome::kOtherFailure, why);
  }
  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    // A line break would smuggle further headers into the request; the value itself may be
    // secret, so only the header's name is named.
    if (has_line_break_or_nul(name) || has_line_break_or_nul(value)) {
      return failure(HttpOutcome::kOtherFailure,
                     "заголовок " + name + " содержит недопустимые символы");
    }
    headers.list = curl_slist_append(headers.list, header_line(name, value).c_str());
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return failure(HttpOutcome::kOtherFailure, "не удалось запустить клиент HTTP");

  Transfer t;
  t.request = &request;
  char error_text[CURL_ERROR_SIZE] = "";
  set_options(curl.get(), request, t, headers, error_text);
  const CURLcode code = perform(curl.get(), t);
  if (code != CURLE_OK) {
    if (t.body_too_large) {
      return failure(HttpOutcome::kOtherFailure,
                     "ответ сервера длиннее " + std::to_string(request.max_body_bytes) + " байт");
    }
    return failure(sort_failure(code, t), error_text[0] ? error_text : curl_easy_strerror(code));
  }
  HttpGetResult result;
  result.outcome = HttpOutcome::kResponse;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  result.reason = t.reason.empty() || t.status_in_line != result.status
                      ? standard_reason_phrase(result.status)
                      : t.reason;
  result.body = std::move(t.body);
  return result;
}

std::string address_problem(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  const CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) {
    return "неверный адрес сервиса \"" + url + "\": " + curl_url_strerror(rc);
  }
  char* scheme = nullptr;
  char* host = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
  const std::string scheme_text = scheme ? scheme : "";
  const std::string host_text = host ? host : "";
  curl_free(scheme);
  curl_free(host);
  if (scheme_text == "https") return "";
  // The API key must not cross a network in the clear; plain http serves local test servers.
  if (scheme_text == "http" && is_loopback_host(host_text)) return "";
  return "адрес сервиса должен начинаться с https://: \"" + url + "\"";
}

std::string standard_reason_phrase(long status) {
  static constexpr struct {
    long status;
    const char* phrase;
  } kPhrases[] = {
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& p : kPhrases) {
    if (p.status == status) return p.phrase;
  }
  return "";
}

}  // namespace avans::probe
