/*
 * Fills the probe's settings from two environment variables; an unset one becomes an empty string,
 * and ca_bundle is left empty.
 */
#include "probe/probe_settings.h"

#include "platform/environment.h"

namespace avans::probe {

namespace {

std::string environment(const char* name) {
  return avans::platform::process_variable(name).value_or("");
}

}  // namespace

ProbeSettings settings_from_environment() {
  ProbeSettings settings;
  settings.service_address = environment("SCREENING_API_URL");
  settings.api_key = environment("SCREENING_API_KEY");
  return settings;
}

}  // namespace avans::probe
