// The failure envelope every exposed operation answers with when it cannot do its work:
// {"success": false, "error": <message>}, the keys in that order.
#pragma once

#include <string_view>

#include "common/json_text.h"

namespace avans::shell {

Json failure_envelope(std::string_view error);

}  // namespace avans::shell
