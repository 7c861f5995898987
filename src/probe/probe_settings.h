// The probe's own settings: the screening service's address and its API key. The probe
// takes them from the environment (SCREENING_API_URL, SCREENING_API_KEY) and shares no
// settings with anything else. The trusted authorities are the system's unless a caller
// names a PEM file of its own.
#pragma once

#include <string>

namespace avans::probe {

struct ProbeSettings {
  std::string service_address;  // "https://host[:port]", without the endpoint path
  std::string api_key;          // empty unless configured
  std::string ca_bundle;        // empty: the system's trusted authorities
};

// Reads SCREENING_API_URL and SCREENING_API_KEY; an unset variable reads as empty.
ProbeSettings settings_from_environment();

}  // namespace avans::probe
