// The page's operation behind "Проверить подключение" on the settings page: the connection
// check of the settings as the user typed them (recognition/ai_connection_check.h), its
// outcome turned into the page's answer.
#pragma once

#include "common/json_text.h"
#include "recognition/http_client.h"

namespace avans::shell {

// {success: true, model, seconds} or {success: false, error}, either with `warning` when the
// key travels in clear. Never throws. The HTTP client is the program's own but in tests.
Json py_test_ai_connection(const Json& settings,
                           recognition::HttpClient& http = recognition::curl_http_client());

}  // namespace avans::shell
