// The AI settings file ai_settings.json in the program folder: defaults, the never-failing
// load, the byte-exact save (indent 2, non-ASCII as itself, no final line break) through a new
// file renamed over the old one, and the key kept encrypted at rest.
#pragma once

#include "common/json_text.h"

namespace avans::settings {

// The seven keys in their order with their defaults.
const Json& default_settings();

// The settings map: the seven keys first (the file's value or the default), then the file's
// other keys. Any problem with the file yields the defaults; never fails, never writes.
Json load_settings();

// Writes `data` as it is (only ai_api_key is stored protected). Throws on failure.
void save_settings_to_file(const Json& data);

}  // namespace avans::settings
