// The probe's run on its own: announce the sample person, query the service about them and
// show a non-empty answer pretty-printed. The sample person is fictional.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "probe/probe_settings.h"
#include "probe/screening_query.h"

namespace avans::probe {

inline constexpr char kSampleFullName[] = "Соколова Анна Викторовна";
inline constexpr char kSampleBirthDate[] = "07.03.1985";

// False for the values Python reads as false: null, false, zero, "", [] and {}.
bool is_present(const nlohmann::json& answer);

void run_probe(const ProbeSettings& settings, std::ostream& out, const QueryLimits& limits = {});

}  // namespace avans::probe
