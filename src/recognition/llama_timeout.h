// How long a request to the llama-style server may take: the settings' `timeout` when it is a
// positive number of seconds, else 120 seconds, so that no request waits without limit.
#pragma once

#include <chrono>

#include "common/json_text.h"

namespace avans {

std::chrono::milliseconds llama_timeout(const Json& settings);

}  // namespace avans
