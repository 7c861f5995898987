// The GigaChat service over its public REST API: an OAuth exchange for a token, the image sent
// through the files API so that the model really sees the receipt, one chat completion, and the
// uploaded file deleted again whatever happened. Nothing is kept between calls.
//
// The addresses may be overridden by the settings keys gigachat_oauth_url and gigachat_api_url;
// gigachat_ca_bundle names a PEM file of authorities trusted besides the system's (the
// service's chain ends in a national root that common bundles lack). TLS is always verified.
#pragma once

#include "recognition/chat_provider.h"
#include "recognition/http_client.h"

namespace avans::recognition {

class GigaChatProvider final : public ChatProvider {
 public:
  // `api_key` is the authorisation key (Base64 of client id and secret) the OAuth exchange
  // sends. The values are referred to, not copied: they must outlive the provider.
  GigaChatProvider(HttpClient& http, const Json& settings, const Json& api_key)
      : http_(http), settings_(settings), api_key_(api_key) {}

  ChatResult chat(const std::string& prompt, const Json& image_b64,
                  const Json& mime_type) const override;

 private:
  HttpClient& http_;
  const Json& settings_;
  const Json& api_key_;
};

}  // namespace avans::recognition
