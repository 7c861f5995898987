// The settings of the check of receipts against the tax service's fiscal data: the service's
// address (`fiscal_check_url`) and the user's token for it (`fiscal_check_token`), two keys of
// the settings file beside the AI settings. The token is a secret: it is sealed at rest as the
// AI key is (settings/key_store.h) and never goes back to the pages, so the settings map the
// pages exchange (py_get_settings, py_save_settings) leaves both keys out, and they are read and
// written here alone. Nothing is sent to the service until both are set.
#pragma once

#include <optional>
#include <string>

#include "common/json_text.h"

namespace avans::settings {

inline constexpr const char* kFiscalCheckUrl = "fiscal_check_url";
inline constexpr const char* kFiscalCheckToken = "fiscal_check_token";

struct FiscalCheckSettings {
  std::string url;    // trimmed; empty when not set
  std::string token;  // opened; empty when not set or when the sealed value cannot be opened
  bool configured() const { return !url.empty() && !token.empty(); }
};

// The check's settings of a settings map (load_settings): a value that is no text counts as
// not set, a sealed token is opened.
FiscalCheckSettings fiscal_check_settings(const Json& settings);

// The saved settings of the check, from the file as it is now.
FiscalCheckSettings saved_fiscal_check_settings();

// The settings map without the check's two keys, for the pages.
Json without_fiscal_check(Json settings);

// The map the page sends, with the check's two keys as the file holds them now (sealed as they
// are), in place of any the page sent: the page's settings form never owns them.
Json with_saved_fiscal_check(Json page_settings);

// Saves the check's settings into the file, every other key kept as it stands: `url` trimmed
// (empty removes it); `token` sealed when given (empty removes it), the saved one kept when
// not. Throws std::runtime_error when the file or the key cannot be written.
void save_fiscal_check_settings(const std::string& url, const std::optional<std::string>& token);

}  // namespace avans::settings
