// The providers that speak the OpenAI Chat Completions API: the OpenAI service (or any service
// at another base address) and a local LM Studio server. Both post the same request form to
// <base address>/chat/completions; they differ only in the address, key and model they send.
#pragma once

#include "recognition/chat_provider.h"
#include "recognition/http_client.h"

namespace avans::recognition {

class OpenAiProvider final : public ChatProvider {
 public:
  enum class Service {
    openai,     // `endpoint` is the base address, empty for OpenAI's own; key and model as given
    lm_studio,  // `endpoint` is the base address; the key and model sent are LM Studio's fixed ones
  };

  // The values are referred to, not copied: they must outlive the provider.
  OpenAiProvider(Service service, HttpClient& http, const Json& endpoint, const Json& api_key,
                 const Json& model)
      : service_(service), http_(http), endpoint_(endpoint), api_key_(api_key), model_(model) {}

  ChatResult chat(const std::string& prompt, const Json& image_b64,
                  const Json& mime_type) const override;

 private:
  Service service_;
  HttpClient& http_;
  const Json& endpoint_;
  const Json& api_key_;
  const Json& model_;
};

}  // namespace avans::recognition
