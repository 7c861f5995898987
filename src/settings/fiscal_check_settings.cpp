#include "settings/fiscal_check_settings.h"

#include <string_view>

#include "settings/key_store.h"
#include "settings/settings.h"

namespace avans::settings {
namespace {

std::string trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string text_member(const Json& settings, const char* key) {
  if (!settings.is_object()) return {};
  const auto it = settings.find(key);
  if (it == settings.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

FiscalCheckSettings fiscal_check_settings(const Json& settings) {
  FiscalCheckSettings out;
  out.url = trimmed(text_member(settings, kFiscalCheckUrl));
  const std::string stored = text_member(settings, kFiscalCheckToken);
  // A plain token written into the file by hand is still the token.
  out.token = trimmed(is_sealed(stored) ? open_secret(stored) : stored);
  return out;
}

FiscalCheckSettings saved_fiscal_check_settings() { return fiscal_check_settings(load_settings()); }

Json without_fiscal_check(Json settings) {
  if (settings.is_object()) {
    settings.erase(kFiscalCheckUrl);
    settings.erase(kFiscalCheckToken);
  }
  return settings;
}

Json with_saved_fiscal_check(Json page_settings) {
  if (!page_settings.is_object()) return page_settings;
  page_settings = without_fiscal_check(std::move(page_settings));
  const Json saved = load_settings();
  for (const char* key : {kFiscalCheckUrl, kFiscalCheckToken}) {
    if (const auto it = saved.find(key); it != saved.end()) page_settings[key] = *it;
  }
  return page_settings;
}

void save_fiscal_check_settings(const std::string& url, const std::optional<std::string>& token) {
  // The AI key comes opened out of the load and is sealed again by the save; the token stays as
  // the file holds it unless a new one is given.
  Json settings = load_settings();
  const std::string address = trimmed(url);
  if (address.empty()) {
    settings.erase(kFiscalCheckUrl);
  } else {
    settings[kFiscalCheckUrl] = address;
  }
  if (token) {
    const std::string secret = trimmed(*token);
    if (secret.empty()) {
      settings.erase(kFiscalCheckToken);
    } else {
      settings[kFiscalCheckToken] = seal_secret(secret);
    }
  }
  save_settings_to_file(settings);
}

}  // namespace avans::settings
