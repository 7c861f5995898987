/*
 * Checks an AI provider's settings with one short chat and reports the outcome as data. The
 * settings first go through the clear-text test, which picks the addresses that would receive the
 * key and parses each host to see whether it is this machine; then the chat runs through a client
 * with shortened waits. A warning does not stop the chat. Error texts and the warning pass through
 * without_key() before they reach the result. A host that cannot be parsed counts as another
 * machine, so doubt leads to a warning.
 */
#include "recognition/ai_connection_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/ai_service.h"
#include "recognition/json_values.h"

namespace avans::recognition {
namespace {

constexpr std::chrono::milliseconds kConnectLimit{15'000};
constexpr std::chrono::milliseconds kTotalLimit{60'000};

// Only the lack of an error counts as success; the wording of the reply is not compared.
constexpr const char* kPrompt = "Проверка связи. Ответь одним словом: готово.";

// Hands every request on with its waits cut to the check's limits.
class BoundedHttpClient final : public HttpClient {
 public:
  // Keeps a reference, so the inner client must outlive this one.
  explicit BoundedHttpClient(HttpClient& inner) : inner_(inner) {}
  HttpResponse post(const HttpRequest& request) override {
    HttpRequest bounded = request;
    // The smaller value wins: a request with a 5 s connect limit keeps it, one with 30 s is cut to
    // 15 s.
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
  // An empty secret would match at every position and keep the loop below from ending; very short
  // ones would match ordinary text by chance.
  if (secret.size() < 4) return message;
  // The search resumes after the three stars just written, so a key made of stars cannot match its
  // own replacement for ever.
  for (std::size_t at = message.find(secret); at != std::string::npos;
       at = message.find(secret, at + 3)) {
    message.replace(at, secret.size(), "***");
  }
  return message;
}

std::string lowercase(std::string_view text) {
  std::string lower(text);
  // The cast matters: tolower() is undefined for negative values, which bytes of UTF-8 text can be
  // where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The address of an IPv4 literal in the forms the HTTP client also takes (those of the C
// library's inet_aton): one to four parts parted by dots, each decimal, octal (a leading 0) or
// hexadecimal (0x), the last part filling the bytes the others leave (127.1, 2130706433).
std::optional<std::uint32_t> ipv4_address(std::string_view text) {
  std::array<std::uint32_t, 4> parts{};
  std::size_t count = 0;
  for (;;) {
    // Refuses a fifth part, an empty part ("1..2"), a trailing dot and names, since each part must
    // start with a digit.
    if (count == parts.size() || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
      return std::nullopt;
    unsigned base = 10;
    // The zero is consumed here, so a bare "0" leaves no digits and stays 0, while "0177" goes 1,
    // 15, 127 in base 8.
    if (text[0] == '0') {
      base = 8;
      text.remove_prefix(1);
      if (!text.empty() && (text[0] == 'x' || text[0] == 'X')) {
        base = 16;
        text.remove_prefix(1);
      }
    }
    // Sixty-four bits hold the product before the range check, so a value past 32 bits is seen and
    // not wrapped.
    std::uint64_t value = 0;
    while (!text.empty() && text[0] != '.') {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      // Characters that are no digit become 16, which the test against the base refuses in every
      // base.
      const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                             : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                                    : 16;
      if (digit >= base) return std::nullopt;
      value = value * base + digit;
      if (value > 0xffffffffu) return std::nullopt;
      text.remove_prefix(1);
    }
    parts[count++] = static_cast<std::uint32_t>(value);
    if (text.empty()) break;
    text.remove_prefix(1);
  }
  std::uint32_t address = 0;
  // All parts but the last are one byte each, placed from the top: for 127.1 the first gives
  // 0x7f000000.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xff) return std::nullopt;
    address |= parts[i] << (24 - 8 * i);
  }
  // With two parts the last has 24 bits, so 127.1 ends as 0x7f000001. A single part gets 2^32,
  // which needs the 64-bit type.
  const std::uint64_t last_room = std::uint64_t{1} << (8 * (5 - count));
  if (parts[count - 1] >= last_room) return std::nullopt;
  return address | parts[count - 1];
}

// The sixteen bytes of an IPv6 literal: eight groups of up to four hexadecimal digits, one "::"
// standing for the groups of zeros left out, the last two groups perhaps a dotted IPv4 address.
std::optional<std::array<std::uint8_t, 16>> ipv6_address(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  std::size_t count = 0, gap = groups.size() + 1;  // gap: where "::" stands, if it does
  if (text.starts_with("::")) {
    gap = 0;
    text.remove_prefix(2);
  }
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(':'), text.size());
    const std::string_view group = text.substr(0, end);
    if (group.find('.') != std::string_view::npos) {  // the dotted tail
      // The dotted form must end the text and needs room for two groups.
      if (end != text.size() || count + 2 > groups.size()) return std::nullopt;
      const std::optional<std::uint32_t> v4 = ipv4_address(group);
      // ipv4_address() also takes shortened forms such as 127.1; three dots demand all four parts.
      if (!v4 || std::count(group.begin(), group.end(), '.') != 3) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>(*v4 >> 16);
      groups[count++] = static_cast<std::uint16_t>(*v4 & 0xffff);
      text = {};
      break;
    }
    if (group.empty() || group.size() > 4 || count == groups.size()) return std::nullopt;
    unsigned value = 0;
    for (const char c : group) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c))
                                        ? c - '0'
                                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    text.remove_prefix(end);
    if (text.starts_with("::")) {
      // A second "::" is refused, as in 1::2::1, because the number of zeros for each would be
      // ambiguous.
      if (gap <= groups.size()) return std::nullopt;
      gap = count;
      text.remove_prefix(2);
    } else if (!text.empty()) {
      text.remove_prefix(1);
      if (text.empty()) return std::nullopt;  // a lone ':' at the end
    }
  }
  // Without "::" exactly eight groups are needed; with it at most seven, so that it stands for at
  // least one.
  if (gap > groups.size() ? count != groups.size() : count == groups.size()) return std::nullopt;
  if (gap <= groups.size()) {
    // Groups after the gap slide to the end and zeros fill the hole. For 1::2, count is 2 and gap
    // is 1: the 2 moves to index 7 and indexes 1 to 6 become zero. Copying runs backward since the
    // ranges may overlap.
    std::move_backward(groups.begin() + gap, groups.begin() + count, groups.end());
    std::fill(groups.begin() + gap, groups.end() - (count - gap), 0);
  }
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xff);
  }
  return bytes;
}

// Expects a host without port or user name, an IPv6 literal still in its brackets. Whatever does
// not parse is not loopback.
bool is_loopback_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.back() != ']') return false;
    const auto address = ipv6_address(host.substr(1, host.size() - 2));
    if (!address) return false;
    const auto& b = *address;
    const bool zeros_before = std::all_of(b.begin(), b.begin() + 10, [](auto x) { return x == 0; });
    if (zeros_before && b[10] == 0 && b[11] == 0 && b[12] == 0 && b[13] == 0 && b[14] == 0)
      return b[15] == 1;                                                    // ::1
    return zeros_before && b[10] == 0xff && b[11] == 0xff && b[12] == 127;  // ::ffff:127.x.y.z
  }
  const std::string name = lowercase(host);
  if (name == "localhost" || name == "localhost.") return true;
  const std::optional<std::uint32_t> address = ipv4_address(name);
  return address && (*address >> 24) == 127;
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
  // The path is cut off before '@' and ':' are looked for, so neither character in a path or query
  // can shift the host.
  std::string_view host = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  // An IPv6 literal has colons of its own, so it is cut at the bracket instead. An unclosed
  // bracket leaves an empty host, which counts as elsewhere.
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
    // An empty setting adds nothing: only addresses the user has overridden are examined.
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
    // Built inside the try block, so settings the service rejects by throwing also become an error
    // text.
    const AIService ai(settings, bounded);
    // Started after the service is built, so the time covers the chat alone.
    const auto started = std::chrono::steady_clock::now();
    const ChatResult result = ai.chat(kPrompt);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    if (result.error) {
      check.error = without_key(*result.error, key);
      return check;
    }
    check.model = ai.model;
    // Rounds to hundredths: 0.2537 becomes 25.37, then 25, then 0.25.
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
  // The first address that fails the test is the one named; for GigaChat the OAuth address comes
  // before the API address.
  for (const std::string& address : key_addresses(settings)) {
    if (plain_http_elsewhere(address)) {
      return "Адрес «" + address +
             "» без шифрования (http): ключ будет передан по сети в открытом виде.";
    }
  }
  return {};
}

bool sends_in_clear_elsewhere(std::string_view url) { return plain_http_elsewhere(url); }

ConnectionCheck check_ai_connection(const Json& settings, HttpClient& http) {
  if (!settings.is_object()) {
    ConnectionCheck none;
    none.error = "Нет настроек для проверки";
    return none;
  }
  // Indexing a const object by a missing name is undefined, hence the test first. The null used
  // instead makes without_key() return its text unchanged.
  const Json key = settings.contains("ai_api_key") ? settings["ai_api_key"] : Json();
  const std::string warning = clear_text_key_warning(settings);
  ConnectionCheck check = check_connection(settings, key, http);
  // The address quoted in the warning may itself contain the key, so it is masked too.
  if (!warning.empty()) check.warning = without_key(warning, key);
  return check;
}

}  // namespace avans::recognition
