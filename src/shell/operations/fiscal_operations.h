// The page's operations of the check of receipts in the tax service (fiscal/receipt_check.h)
// and of its two settings, which the settings form of the AI never carries
// (settings/fiscal_check_settings.h): the token goes in from the page and never back out.
#pragma once

#include "common/json_text.h"
#include "recognition/http_client.h"

namespace avans::shell {

// {success: true, status, receipt} for "verified" (with `return`), "not_found" and "mismatch"
// (with `differences`); {success: false, error, status} for a failure (with `reason` for
// "try_later"); the failure envelope alone for an unknown receipt. The HTTP client is the
// program's own but in tests.
Json py_check_fiscal(const Json& receipt_id,
                     recognition::HttpClient& http = recognition::curl_http_client());

// {success: true, url, token_set}: the saved address, and whether a token is saved.
Json py_get_fiscal_check_settings();

// `data`: {url, token}; a token that is missing or null keeps the saved one, an empty one removes
// it. {success: true} or the failure envelope.
Json py_save_fiscal_check_settings(const Json& data);

// "Проверить подключение": `data` as for the save, the saved token standing in for a missing one.
// {success: true, message} or {success: false, error}. Never throws.
Json py_test_fiscal_check(const Json& data,
                          recognition::HttpClient& http = recognition::curl_http_client());

}  // namespace avans::shell
