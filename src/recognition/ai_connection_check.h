// "Проверить подключение" on the settings page: one tiny chat with the provider under the
// settings as the user typed them (not yet saved), so a wrong key, model or address shows
// before the first receipt fails. The answer names the model and how long the round trip took;
// the key never comes back, not even inside a provider's error text.
#pragma once

#include "common/json_text.h"
#include "recognition/http_client.h"

namespace avans {

// {success: true, model, seconds} or {success: false, error}. Never throws. The wait is
// shorter than a receipt's: a connection check that hangs for minutes tells the user nothing.
Json py_test_ai_connection(const Json& settings, HttpClient& http = curl_http_client());

}  // namespace avans
