/*
 * Turns one chat call into one HTTP POST and its answer into a ChatResult. The body is built as
 * JSON, rendered into pieces, sent with limits taken from the settings, and the reply's first
 * message supplies the content. Failures along the way, thrown or found, come back as failed
 * results.
 */
#include "recognition/llama_provider.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/utf8.h"
#include "recognition/chat_body.h"
#include "recognition/chat_result.h"
#include "recognition/json_values.h"

namespace avans::recognition {

std::chrono::milliseconds llama_timeout(const Json& settings) {
  constexpr std::chrono::milliseconds kDefault{120'000};
  constexpr double kLongestMs = 7.0 * 24 * 3600 * 1000;  // a week: bounded, yet never in the way
  const Json value = member_or(settings, "timeout", nullptr);
  if (!value.is_number()) return kDefault;
  const double seconds = value.get<double>();
  if (!std::isfinite(seconds) || seconds <= 0) return kDefault;
  // Rounded up so that a tiny positive setting never becomes zero, which libcurl takes as no
  // limit: 0.0001 s is 0.1 ms and gives 1 ms.
  const double ms = std::ceil(seconds * 1000);
  // The cap is applied before the cast, since converting a double too large for the integer type
  // is undefined.
  return std::chrono::milliseconds(static_cast<long long>(std::min(ms, kLongestMs)));
}

ChatResult LlamaProvider::chat(const std::string& prompt, const Json& image_b64,
                               const Json& mime_type) const {
  try {
    const ChatBody chat_body(prompt, image_b64, mime_type);
    Json body = Json::object();
    body["model"] = is_empty_value(model_) ? Json("default") : model_;
    body["messages"] = Json::array({chat_body.user_message()});
    body["temperature"] = 0.2;
    const ChatBody::Pieces text = chat_body.render_pieces(body);

    HttpRequest request;
    request.url = text_of(endpoint_) + "/v1/chat/completions";
    request.headers = {"Content-Type: application/json"};
    // These are views, so what they point into, `text` included, has to live until post returns.
    request.body_parts = text.parts();
    request.total_timeout = llama_timeout(settings_);
    // Replaces the 30-second default, so a longer configured limit also holds while connecting.
    request.connect_timeout = request.total_timeout;
    const HttpResponse response = http_.post(request);
    if (response.status != 200) {
      return chat_failure("HTTP " + std::to_string(response.status) + ": " +
                          valid_utf8(response.body));
    }
    const Json reply = parse_reply(response.body);
    const Json& message = first_choice_message(reply);
    // Checked first because indexing a const JSON object with a missing key is undefined.
    if (!message.contains("content")) {
      return chat_failure("В ответе сервера нет choices[0].message.content");
    }
    return chat_success(message["content"]);
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

}  // namespace avans::recognition
