/*
 * Sends one fixed prompt through an AIService built from the given settings and turns the outcome
 * into a small JSON map. The service gets a wrapped HTTP client, so the time limits hold whatever
 * the provider asks for. An unsuccessful reply and an exception both pass through without_key
 * before their text is returned.
 */
#include "recognition/ai_connection_check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include "recognition/ai_service.h"

namespace avans {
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
    // Limits are only ever lowered: a total of 100 s becomes 60 s, while one of 20 s stays.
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
  // The search resumes after the three inserted stars, so they are never scanned again.
  for (std::size_t at = message.find(secret); at != std::string::npos;
       at = message.find(secret, at + 3)) {
    message.replace(at, secret.size(), "***");
  }
  return message;
}

Json failure(const std::string& message) { return {{"success", false}, {"error", message}}; }

}  // namespace

Json py_test_ai_connection(const Json& settings, HttpClient& http) {
  if (!settings.is_object()) return failure("Нет настроек для проверки");
  const Json key = settings.contains("ai_api_key") ? settings["ai_api_key"] : Json();
  try {
    BoundedHttpClient bounded(http);
    const AIService ai(settings, bounded);
    const auto started = std::chrono::steady_clock::now();
    const Json result = ai.chat(kPrompt);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // A reply without "success" counts as failed.
    if (result.value("success", false) != true) {
      const Json error = result.contains("error") ? result["error"] : Json();
      // An error that is not a string is shown as its JSON text, a missing one as "null".
      return failure(without_key(error.is_string() ? error.get<std::string>() : error.dump(), key));
    }
    // Rounds to hundredths: 1.2345 s becomes 123.45, then 123, then 1.23.
    return {
        {"success", true}, {"model", ai.model}, {"seconds", std::round(took.count() * 100) / 100}};
  } catch (const std::exception& e) {
    return failure(without_key(e.what(), key));
  }
}

}  // namespace avans
