// The screening query: one GET of "/api/terrorist" on the screening service about one
// person, and the one line printed for each kind of failure.
//
// check_terrorist lets no failure escape: every failure of the exchange or of reading the
// answer prints its line on `out` and yields null. An answer nested deeper than
// kMaxAnswerDepth counts as a body that is not JSON. The API key goes only into the request's
// "X-API-Key" header and is never printed.
#pragma once

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "probe/probe_settings.h"

namespace avans::probe {

inline constexpr char kEndpointPath[] = "/api/terrorist";
inline constexpr std::chrono::seconds kTimeout{10};
// A server that sends a byte now and then never falls silent for kTimeout, so the whole
// exchange has a limit of its own.
inline constexpr std::chrono::seconds kTotalTimeout{60};
// Deepest nesting of lists and maps accepted in an answer. Deeper answers are refused as
// not JSON: every reader of the parsed value recurses once per level.
inline constexpr std::size_t kMaxAnswerDepth = 256;

// Limits of one query; the probe uses kTimeout for the first two.
struct QueryLimits {
  std::chrono::milliseconds connect_timeout = kTimeout;
  std::chrono::milliseconds silence_timeout = kTimeout;
  std::chrono::milliseconds total_timeout = kTotalTimeout;
};

// The service's parsed answer (any JSON value), or null when the query failed.
nlohmann::json check_terrorist(const std::string& fio, const std::string& birth_date,
                               const ProbeSettings& settings, std::ostream& out,
                               const QueryLimits& limits = {});

}  // namespace avans::probe
