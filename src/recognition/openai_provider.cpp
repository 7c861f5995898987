/*
 * Sends one prompt, with its image if there is one, to a chat completions endpoint and turns the
 * answer into a ChatResult. chat chooses address, key and model by service; chat_completion builds
 * the body, posts it and reads the first choice. Standard exceptions from any step end in chat as
 * failures, so the helpers may throw.
 */
#include "recognition/openai_provider.h"

#include <exception>

#include "recognition/chat_body.h"
#include "recognition/chat_result.h"
#include "recognition/json_values.h"

namespace avans::recognition {
namespace {

constexpr const char* kOpenAiBase = "https://api.openai.com/v1";
// LM Studio ignores the key, but the API requires one to be sent.
constexpr const char* kLmStudioKey = "lm-studio";

// The base address includes the API's version segment; the completion lies below it.
std::string completions_url(std::string base) {
  // With or without one closing slash the result is the same: ".../v1/" and ".../v1" both give
  // ".../v1/chat/completions". The empty check comes first because back() needs a character.
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/chat/completions";
}

ChatResult chat_completion(HttpClient& http, const std::string& base, const std::string& key,
                           const Json& model, const std::string& prompt, const Json& image_b64,
                           const Json& mime_type) {
  const ChatBody chat_body(prompt, image_b64, mime_type);
  Json body = Json::object();
  body["model"] = model;
  body["messages"] = Json::array({chat_body.user_message()});
  body["temperature"] = 0.2;
  body["max_tokens"] = 4000;
  const ChatBody::Pieces text = chat_body.render_pieces(body);

  HttpRequest request;
  request.url = completions_url(base);
  request.headers = {header_line("Authorization", "Bearer " + key),
                     "Content-Type: application/json", "Accept: application/json"};
  // Whatever the parts refer to must live until post returns; chat_body, body and text do.
  request.body_parts = text.parts();
  const HttpResponse response = http.post(request);
  // Checked before parsing, because a refusal may carry HTML or plain text instead of JSON.
  if (response.status < 200 || response.status > 299) {
    return chat_failure(refusal_message(response.status, response.body));
  }
  const Json reply = parse_reply(response.body);
  // A message without content is a success with a null response, not a failure.
  return chat_success(member_or(first_choice_message(reply), "content", nullptr));
}

}  // namespace

ChatResult OpenAiProvider::chat(const std::string& prompt, const Json& image_b64,
                                const Json& mime_type) const {
  try {
    // An empty endpoint has no default here, unlike the OpenAI case below: the call then ends in a
    // failure.
    if (service_ == Service::lm_studio) {
      return chat_completion(http_, text_of(endpoint_), kLmStudioKey, "local-model", prompt,
                             image_b64, mime_type);
    }
    const std::string base = is_empty_value(endpoint_) ? kOpenAiBase : text_of(endpoint_);
    return chat_completion(http_, base, text_of(api_key_), model_, prompt, image_b64, mime_type);
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

}  // namespace avans::recognition
