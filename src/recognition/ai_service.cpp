#include "recognition/ai_service.h"

#include "recognition/json_values.h"

namespace avans {
namespace {

const char* endpoint_key(const Json& provider) {
  if (provider == "lmstudio") return "ai_endpoint_lmstudio";
  if (provider == "llama") return "ai_endpoint_llama";
  return "ai_endpoint";
}

Json endpoint_default(const Json& provider) {
  return provider == "lmstudio" ? "http://localhost:1234/v1" : "";
}

}  // namespace

AIService::AIService(Json settings_map, HttpClient& http)
    : settings(std::move(settings_map)),
      provider(member_or(settings, "ai_provider", "openai")),
      api_key(member_or(settings, "ai_api_key", "")),
      model(member_or(settings, "ai_model", "gpt-4o")),
      endpoint(member_or(settings, endpoint_key(provider), endpoint_default(provider))),
      http_(&http) {}

Json AIService::chat(const std::string& prompt, const Json& image_b64,
                     const Json& mime_type) const {
  if (provider == "gigachat") return _chat_gigachat(prompt, image_b64, mime_type);
  if (provider == "llama") return _chat_llama(prompt, image_b64, mime_type);
  if (provider == "lmstudio") return _chat_lmstudio(prompt, image_b64, mime_type);
  return _chat_openai(prompt, image_b64, mime_type);
}

}  // namespace avans
