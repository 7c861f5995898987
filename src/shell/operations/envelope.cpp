/*
 * Builds the failure answer, copying the message into it.
 */
#include "shell/operations/envelope.h"

#include <string>

namespace avans::shell {

Json failure_envelope(std::string_view error) {
  return Json{{"success", false}, {"error", std::string(error)}};
}

}  // namespace avans::shell
