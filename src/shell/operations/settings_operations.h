// The page's operations on the AI settings: the settings map (never fails, settings/settings.h)
// and saving it, which answers a failure with {"success": false, "error": <message>}.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

Json py_get_settings();
Json py_save_settings(const Json& data);

}  // namespace avans::shell
