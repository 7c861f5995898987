// How an adapter of the page's operations turns the layers' results into the page's answers:
// the work returns the answer of its success, and whatever it throws becomes the failure
// envelope {"success": false, "error": <the exception's message>}.
#pragma once

#include <exception>
#include <utility>

#include "common/json_text.h"
#include "shell/operations/envelope.h"

namespace avans::shell {

// Runs `work`, which returns the envelope of its success; any failure becomes the failure
// envelope with the failure's own message.
template <typename Work>
Json enveloped(Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

inline Json succeeded() { return Json{{"success", true}}; }

}  // namespace avans::shell
