/*
 * Builds one chat provider per call from a settings map and hands the call to it. The constructor
 * picks provider, key, model and endpoint out of the settings; chat() and the extract_receipt()
 * overloads map the provider name to a kind, while the _chat_ methods fix the kind themselves.
 * Provider and endpoint both follow from the same name, so a new name with its own endpoint
 * setting has to be added to provider_kind() and endpoint_key() alike.
 */
#include "recognition/ai_service.h"

#include <memory>

#include "recognition/gigachat_provider.h"
#include "recognition/json_values.h"
#include "recognition/llama_provider.h"
#include "recognition/offline_provider.h"
#include "recognition/openai_provider.h"
#include "recognition/receipt_reading.h"
#include "recognition/reply_json.h"

namespace avans::recognition {
namespace {

enum class ProviderKind { openai, lm_studio, llama, gigachat, offline };

// Any name but the four known ones means the OpenAI API, which most services speak.
ProviderKind provider_kind(const Json& provider) {
  // The match is exact, so "LMStudio" or a value that is not text ends up as the OpenAI kind.
  if (provider == "offline") return ProviderKind::offline;
  if (provider == "gigachat") return ProviderKind::gigachat;
  if (provider == "llama") return ProviderKind::llama;
  if (provider == "lmstudio") return ProviderKind::lm_studio;
  return ProviderKind::openai;
}

const char* endpoint_key(const Json& provider) {
  if (provider == "lmstudio") return "ai_endpoint_lmstudio";
  if (provider == "llama") return "ai_endpoint_llama";
  // "gigachat" and "offline" land here too, but make_chat_provider() passes the endpoint to
  // neither.
  return "ai_endpoint";
}

Json endpoint_default(const Json& provider) {
  return provider == "lmstudio" ? "http://localhost:1234/v1" : "";
}

// The provider of that kind over this service's settings. It refers to them, so it lives no
// longer than the call it is made for. Whatever the kind, the endpoint is the one the
// configured provider's settings key named.
std::unique_ptr<ChatProvider> make_chat_provider(ProviderKind kind, const AIService& ai,
                                                 HttpClient& http,
                                                 const offline::OfflineFiscalHint& hint = {}) {
  // Only the offline provider gets the hint; the other kinds drop it. The default hint is a
  // temporary that ends with the caller's full expression, so the provider has to be used in the
  // statement that makes it.
  switch (kind) {
    case ProviderKind::gigachat:
      return std::make_unique<GigaChatProvider>(http, ai.settings, ai.api_key);
    case ProviderKind::llama:
      return std::make_unique<LlamaProvider>(http, ai.settings, ai.endpoint, ai.model);
    case ProviderKind::lm_studio:
      return std::make_unique<OpenAiProvider>(OpenAiProvider::Service::lm_studio, http, ai.endpoint,
                                              ai.api_key, ai.model);
    case ProviderKind::offline:
      return std::make_unique<OfflineProvider>(hint);
    case ProviderKind::openai:
      break;
  }
  return std::make_unique<OpenAiProvider>(OpenAiProvider::Service::openai, http, ai.endpoint,
                                          ai.api_key, ai.model);
}

}  // namespace

// Members are initialised in the order the class declares them: settings first, because the others
// are looked up in it once the map has been moved out of the parameter, and provider before
// endpoint, which needs it for its key and its default. Reordering those fields in the class would
// read members not yet built.
AIService::AIService(Json settings_map, HttpClient& http)
    : settings(std::move(settings_map)),
      provider(member_or(settings, "ai_provider", "openai")),
      api_key(member_or(settings, "ai_api_key", "")),
      model(member_or(settings, "ai_model", "gpt-4o")),
      endpoint(member_or(settings, endpoint_key(provider), endpoint_default(provider))),
      http_(&http) {}

ChatResult AIService::chat(const std::string& prompt, const Json& image_b64,
                           const Json& mime_type) const {
  // The temporary provider is destroyed only after chat() has returned its result.
  return make_chat_provider(provider_kind(provider), *this, *http_)
      ->chat(prompt, image_b64, mime_type);
}

// The kind is fixed here but the endpoint is not: with provider "llama" this still passes on the
// address from ai_endpoint_llama.
ChatResult AIService::_chat_openai(const std::string& prompt, const Json& image_b64,
                                   const Json& mime_type) const {
  return make_chat_provider(ProviderKind::openai, *this, *http_)
      ->chat(prompt, image_b64, mime_type);
}

ChatResult AIService::_chat_lmstudio(const std::string& prompt, const Json& image_b64,
                                     const Json& mime_type) const {
  return make_chat_provider(ProviderKind::lm_studio, *this, *http_)
      ->chat(prompt, image_b64, mime_type);
}

ChatResult AIService::_chat_llama(const std::string& prompt, const Json& image_b64,
                                  const Json& mime_type) const {
  return make_chat_provider(ProviderKind::llama, *this, *http_)->chat(prompt, image_b64, mime_type);
}

ChatResult AIService::_chat_gigachat(const std::string& prompt, const Json& image_b64,
                                     const Json& mime_type) const {
  return make_chat_provider(ProviderKind::gigachat, *this, *http_)
      ->chat(prompt, image_b64, mime_type);
}

Json AIService::_extract_json(const Json& text) { return json_in_reply(text); }

Json AIService::process_image(const std::string& file_path) { return receipt_image(file_path); }

ReceiptReading AIService::extract_receipt(const std::string& file_path) const {
  return read_receipt(*make_chat_provider(provider_kind(provider), *this, *http_), file_path);
}

ReceiptReading AIService::extract_receipt(const std::string& file_path,
                                          const offline::OfflineFiscalHint& fiscal) const {
  return read_receipt(*make_chat_provider(provider_kind(provider), *this, *http_, fiscal),
                      file_path);
}

ReceiptReading AIService::extract_receipt(const std::string& file_path,
                                          const offline::OfflineFiscalHint& fiscal,
                                          std::string file_base64) const {
  // Moved, since the text can be large and is not needed here again.
  return read_receipt(*make_chat_provider(provider_kind(provider), *this, *http_, fiscal),
                      file_path, std::move(file_base64));
}

}  // namespace avans::recognition
