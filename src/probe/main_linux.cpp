// screening-probe: asks the screening service about the sample person and prints the
// answer. Takes no arguments; the service address and key come from the environment.
#include <curl/curl.h>

#include <iostream>

#include "probe/probe_run.h"

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  avans::probe::run_probe(avans::probe::settings_from_environment(), std::cout);
  std::cout.flush();
  curl_global_cleanup();
  return 0;  // the outcome of the query is reported on the console, never in the status
}
