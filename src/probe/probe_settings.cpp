/*
 * Fills the settings from two environment variables and leaves ca_bundle empty.
 */
#include "probe/probe_settings.h"

#include <cstdlib>

namespace probe {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // A null pointer must not reach the std::string constructor.
  return value ? value : "";
}

}  // namespace

ProbeSettings settings_from_environment() {
  ProbeSettings settings;
  settings.service_address = environment("SCREENING_API_URL");
  settings.api_key = environment("SCREENING_API_KEY");
  return settings;
}

}  // namespace probe
