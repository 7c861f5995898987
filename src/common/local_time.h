// The local timestamp of records: ISO 8601 local date and time without a zone,
// "YYYY-MM-DDTHH:MM:SS.ffffff", the fraction left out when it is zero. Lists are ordered by
// comparing these texts, so the form must never vary.
#pragma once

#include <chrono>
#include <string>

namespace avans {

std::string local_timestamp();

// The same form for a given instant (exposed for tests and for callers that hold a clock).
std::string local_timestamp(std::chrono::system_clock::time_point when);

// The local date and time of `when` in strftime's `format`, as file names carry them:
// "%Y%m%d" gives "20240315", "%Y%m%d_%H%M%S" gives "20240315_143007".
std::string local_time_text(std::chrono::system_clock::time_point when, const char* format);

}  // namespace avans
