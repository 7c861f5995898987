#include "recognition/gigachat_provider.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "common/percent_encoding.h"
#include "common/record_id.h"
#include "recognition/base64_decode.h"
#include "recognition/chat_body.h"
#include "recognition/chat_result.h"
#include "recognition/json_values.h"

namespace avans::recognition {
namespace {

constexpr const char* kOAuthUrl = "https://ngw.devices.sberbank.ru:9443/api/v2/oauth";
constexpr const char* kApiUrl = "https://gigachat.devices.sberbank.ru/api/v1";
constexpr const char* kModel = "GigaChat";  // the REST API requires a model; this is its default

std::string setting_text(const Json& settings, const char* key, const char* fallback) {
  const Json value = member_or(settings, key, nullptr);
  return is_empty_value(value) ? fallback : text_of(value);
}

std::string upload_file_name(const std::string& mime_type) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"image/jpeg", "receipt.jpg"},  {"image/png", "receipt.png"},
      {"image/gif", "receipt.gif"},   {"image/bmp", "receipt.bmp"},
      {"image/webp", "receipt.webp"}, {"image/tiff", "receipt.tiff"}};
  for (const auto& [mime, name] : kNames) {
    if (mime_type == mime) return name;
  }
  return "receipt";
}

class GigaChatSession {
 public:
  GigaChatSession(HttpClient& http, const Json& settings)
      : http_(http),
        oauth_url_(setting_text(settings, "gigachat_oauth_url", kOAuthUrl)),
        api_url_(setting_text(settings, "gigachat_api_url", kApiUrl)),
        ca_file_(setting_text(settings, "gigachat_ca_bundle", "")) {
    if (!api_url_.empty() && api_url_.back() == '/') api_url_.pop_back();
  }

  void sign_in(const std::string& credentials) {
    HttpRequest request = make_request(oauth_url_);
    request.headers = {header_line("Authorization", "Basic " + credentials),
                       header_line("RqUID", new_uuid_hyphenated()),
                       "Content-Type: application/x-www-form-urlencoded",
                       "Accept: application/json"};
    request.body = "scope=GIGACHAT_API_PERS";
    const Json reply = send("получение токена", request);
    const Json token = member_or(reply, "access_token", nullptr);
    if (!token.is_string() || token.get_ref<const std::string&>().empty()) {
      throw std::runtime_error("GigaChat, получение токена: в ответе нет access_token");
    }
    bearer_ = header_line("Authorization", "Bearer " + token.get<std::string>());
  }

  std::string upload(std::string_view bytes, const std::string& mime_type) {
    HttpRequest request = make_request(api_url_ + "/files");
    request.headers = {bearer_, "Accept: application/json"};
    request.form = {HttpFormPart{"file", bytes, upload_file_name(mime_type), mime_type},
                    HttpFormPart{"purpose", "general", "", ""}};
    const Json id = member_or(send("загрузка изображения", request), "id", nullptr);
    if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
      throw std::runtime_error("GigaChat, загрузка изображения: в ответе нет id файла");
    }
    return id.get<std::string>();
  }

  Json complete(const std::string& text, const std::string& file_id) {
    Json message = {{"role", "user"}, {"content", text}};
    if (!file_id.empty()) message["attachments"] = Json::array({file_id});
    const Json body = {{"model", kModel}, {"messages", Json::array({std::move(message)})}};
    const std::string body_text = to_json_line(body);
    HttpRequest request = make_request(api_url_ + "/chat/completions");
    request.headers = {bearer_, "Content-Type: application/json", "Accept: application/json"};
    request.body = body_text;
    return member_or(first_choice_message(send("запрос к модели", request)), "content", nullptr);
  }

  // The file is the user's receipt: a failed deletion is told on the console, but the chat's
  // own outcome stands.
  void remove(const std::string& file_id) noexcept {
    try {
      // Percent-encoded, so an identifier from the service stays one path segment.
      HttpRequest request =
          make_request(api_url_ + "/files/" + percent_encode(file_id) + "/delete");
      request.headers = {bearer_, "Accept: application/json"};
      send("удаление файла", request);
    } catch (const std::exception& e) {
      std::printf("GigaChat: не удалось удалить загруженный файл %s: %s\n", file_id.c_str(),
                  e.what());
      std::fflush(stdout);
    }
  }

 private:
  HttpRequest make_request(const std::string& url) const {
    HttpRequest request;
    request.url = url;
    request.extra_ca_file = ca_file_;
    return request;
  }

  Json send(const char* step, const HttpRequest& request) {
    try {
      const HttpResponse response = http_.post(request);
      if (response.status < 200 || response.status > 299) {
        throw std::runtime_error(refusal_message(response.status, response.body));
      }
      return parse_reply(response.body);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("GigaChat, ") + step + ": " + e.what());
    }
  }

  HttpClient& http_;
  std::string oauth_url_;
  std::string api_url_;
  std::string ca_file_;
  std::string bearer_;
};

}  // namespace

ChatResult GigaChatProvider::chat(const std::string& prompt, const Json& image_b64,
                                  const Json& mime_type) const {
  try {
    GigaChatSession session(http_, settings_);
    session.sign_in(text_of(api_key_));
    if (!carries_image(image_b64)) return chat_success(session.complete(prompt, ""));

    const std::string mime = text_of(mime_type);
    const std::string file_id =
        session.upload(base64_decode_lenient(image_b64.get_ref<const std::string&>()), mime);
    const std::string text = prompt + "\n\n[Изображение чека в формате " + mime + "]";
    try {
      Json reply = session.complete(text, file_id);
      session.remove(file_id);
      return chat_success(std::move(reply));
    } catch (...) {
      session.remove(file_id);
      throw;
    }
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

}  // namespace avans::recognition
