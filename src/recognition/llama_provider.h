// The llama-style server (llama.cpp's and its kin): the OpenAI request form posted as plain
// JSON, without a key, to the server's root address followed by /v1/chat/completions, with
// the time-out taken from the settings.
#pragma once

#include <chrono>

#include "recognition/chat_provider.h"
#include "recognition/http_client.h"

namespace avans::recognition {

class LlamaProvider final : public ChatProvider {
 public:
  // `endpoint` is the server's root address; an empty `model` is sent as "default". The values
  // are referred to, not copied: they must outlive the provider.
  LlamaProvider(HttpClient& http, const Json& settings, const Json& endpoint, const Json& model)
      : http_(http), settings_(settings), endpoint_(endpoint), model_(model) {}

  ChatResult chat(const std::string& prompt, const Json& image_b64,
                  const Json& mime_type) const override;

 private:
  HttpClient& http_;
  const Json& settings_;
  const Json& endpoint_;
  const Json& model_;
};

// How long a request to the llama-style server may take: the settings' `timeout` when it is a
// positive number of seconds, else 120 seconds, so that no request waits without limit.
std::chrono::milliseconds llama_timeout(const Json& settings);

}  // namespace avans::recognition
