/*
 * Runs the connection check and shapes its outcome into the page's success or failure answer.
 */
#include "shell/operations/ai_operations.h"

#include "recognition/ai_connection_check.h"
#include "shell/operations/envelope.h"

namespace avans::shell {

Json py_test_ai_connection(const Json& settings, recognition::HttpClient& http) {
  const recognition::ConnectionCheck check = check_ai_connection(settings, http);
  Json answer = check.answered
                    ? Json{{"success", true}, {"model", check.model}, {"seconds", check.seconds}}
                    : failure_envelope(check.error);
  // Added after either envelope is built, so it is the last key; without a warning the key is
  // absent.
  if (!check.warning.empty()) answer["warning"] = check.warning;
  return answer;
}

}  // namespace avans::shell
