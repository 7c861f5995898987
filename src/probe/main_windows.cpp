// screening-probe on Windows: asks the screening service about the sample person and prints
// the answer. Takes no arguments; the service address and key come from the environment. The
// answer is UTF-8 (Cyrillic), so the console is told to show it as such; wmain keeps the C
// runtime from converting the command line through the ANSI code page.
#include <curl/curl.h>
#include <windows.h>

#include <iostream>

#include "probe/probe_run.h"

int wmain(int, wchar_t**) {
  SetConsoleOutputCP(CP_UTF8);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  avans::probe::run_probe(avans::probe::settings_from_environment(), std::cout);
  std::cout.flush();
  curl_global_cleanup();
  return 0;  // the outcome of the query is reported on the console, never in the status
}
