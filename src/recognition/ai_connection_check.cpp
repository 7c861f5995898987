#include "recognition/ai_connection_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/ai_service.h"
#include "recognition/json_values.h"

namespace avans::recognition {
namespace {

constexpr std::chrono::milliseconds kConnectLimit{15'000};
constexpr std::chrono::milliseconds kTotalLimit{60'000};

constexpr const char* kPrompt = "Проверка связи. Ответь одним словом: готово.";

// Hands every request on with its waits cut to the check's limits.
class BoundedHttpClient final : public HttpClient {
 public:
  explicit BoundedHttpClient(HttpClient& inner) : inner_(inner) {}
  HttpResponse post(const HttpRequest& request) override {
    HttpRequest bounded = request;
    bounded.connect_timeout = std::min(bounded.connect_timeout, kConnectLimit);
    bounded.total_timeout = std::min(bounded.total_timeout, kTotalLimit);
    return inner_.post(bounded);
  }

 private:
  HttpClient& inner_;
};

// A provider may quote the credentials it refused; the page must never see them again.
std::string without_key(std::string message, const Json& key) {
  if (!key.is_string()) return message;
  const std::string& secret = key.get_ref<const std::string&>();
  if (secret.size() < 4) return message;
  for (std::size_t at = message.find(secret); at != std::string::npos;
       at = message.find(secret, at + 3)) {
    message.replace(at, secret.size(), "***");
  }
  return message;
}

std::string lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool is_loopback_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.back() != ']') return false;
    const std::string literal(host.substr(1, host.size() - 2));
    in6_addr address{};
    if (inet_pton(AF_INET6, literal.c_str(), &address) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&address)) return true;
    return IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127;
  }
  const std::string name = lowercase(host);
  if (name == "localhost" || name == "localhost.") return true;
  // inet_aton reads the short forms the HTTP client also takes (127.1, 2130706433) but
  // stops at white space, which no host holds.
  if (name.find_first_of(" \t\r\n\v\f") != std::string::npos) return false;
  in_addr address{};
  return inet_aton(name.c_str(), &address) != 0 && (ntohl(address.s_addr) >> 24) == 127;
}

bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// True for a plain-http address (or one without a scheme) whose host is not this machine.
bool plain_http_elsewhere(std::string_view url) {
  const auto start = url.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  url.remove_prefix(start);
  if (const auto scheme_end = url.find("://");
      scheme_end != std::string_view::npos && is_scheme(url.substr(0, scheme_end))) {
    if (lowercase(url.substr(0, scheme_end)) != "http") return false;
    url.remove_prefix(scheme_end + 3);
  }
  std::string_view host = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    host = close == std::string_view::npos ? std::string_view{} : host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return !is_loopback_host(host);
}

// The addresses that receive the key or what stands for it, as the providers choose them.
std::vector<std::string> key_addresses(const Json& settings) {
  const Json provider = member_or(settings, "ai_provider", "openai");
  if (provider == "offline" || provider == "llama" || provider == "lmstudio") return {};
  std::vector<std::string> addresses;
  const auto overridden = [&](const char* key) {
    const Json value = member_or(settings, key, nullptr);
    if (!is_empty_value(value)) addresses.push_back(text_of(value));
  };
  if (provider == "gigachat") {
    overridden("gigachat_oauth_url");
    overridden("gigachat_api_url");
  } else {
    overridden("ai_endpoint");  // empty: the OpenAI service's own https address
  }
  return addresses;
}

// The chat itself, its answer without the key.
ConnectionCheck check_connection(const Json& settings, const Json& key, HttpClient& http) {
  ConnectionCheck check;
  try {
    BoundedHttpClient bounded(http);
    const AIService ai(settings, bounded);
    const auto started = std::chrono::steady_clock::now();
    const ChatResult result = ai.chat(kPrompt);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    if (result.error) {
      check.error = without_key(*result.error, key);
      return check;
    }
    check.model = ai.model;
    check.seconds = std::round(took.count() * 100) / 100;
    check.answered = true;
  } catch (const std::exception& e) {
    check.error = without_key(e.what(), key);
  }
  return check;
}

}  // namespace

std::string clear_text_key_warning(const Json& settings) {
  if (!settings.is_object() || is_empty_value(member_or(settings, "ai_api_key", ""))) return {};
  for (const std::string& address : key_addresses(settings)) {
    if (plain_http_elsewhere(address)) {
      return "Адрес «" + address +
             "» без шифрования (http): ключ будет передан по сети в открытом виде.";
    }
  }
  return {};
}

ConnectionCheck check_ai_connection(const Json& settings, HttpClient& http) {
  if (!settings.is_object()) {
    ConnectionCheck none;
    none.error = "Нет настроек для проверки";
    return none;
  }
  const Json key = settings.contains("ai_api_key") ? settings["ai_api_key"] : Json();
  const std::string warning = clear_text_key_warning(settings);
  ConnectionCheck check = check_connection(settings, key, http);
  if (!warning.empty()) check.warning = without_key(warning, key);
  return check;
}

}  // namespace avans::recognition
