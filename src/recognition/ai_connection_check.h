// "Проверить подключение" on the settings page: one tiny chat with the provider under the
// settings as the user typed them (not yet saved), so a wrong key, model or address shows
// before the first receipt fails. The answer names the model and how long the round trip took;
// the key never comes back, not even inside a provider's error text.
#pragma once

#include <string>
#include <string_view>

#include "common/json_text.h"
#include "recognition/http_client.h"

namespace avans::recognition {

// What one check found: the model that answered and the round trip's time, or what went
// wrong; the key never appears in either text.
struct ConnectionCheck {
  bool answered = false;
  std::string model;   // answered: the model the settings name
  double seconds = 0;  // answered: the round trip, rounded to hundredths
  std::string error;   // not answered: the provider's or the transport's message
  // The warning below, when the key travels in clear: the call still goes, since a model may
  // run on another machine of the user's own network. Empty otherwise.
  std::string warning;
};

// Never throws: every failure is the check's answer. The wait is shorter than a receipt's: a
// connection check that hangs for minutes tells the user nothing. Settings that are no map
// are "Нет настроек для проверки", without a warning.
ConnectionCheck check_ai_connection(const Json& settings, HttpClient& http = curl_http_client());

// The warning, in Russian and naming the address, when these settings send the key as plain
// http to another machine: the OpenAI-style endpoint, or GigaChat's own addresses where the
// settings override them (the API address gets the token the key buys, as good as the key for
// its life). "" when the key stays encrypted or on this machine (127.0.0.0/8, ::1,
// "localhost"), when no key is set, and for the providers that send none. An address without
// a scheme counts as http, as the HTTP client takes it.
std::string clear_text_key_warning(const Json& settings);

// True when `url` is plain http (or has no scheme) and its host is not this machine: what the
// request carries would cross the network in clear.
bool sends_in_clear_elsewhere(std::string_view url);

}  // namespace avans::recognition
