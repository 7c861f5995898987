// The envelopes of the page's answers. An operation that cannot do its work answers
// {"success": false, "error": <message>}, the keys in that order; an adapter runs the work of
// the layers below through `enveloped`, so whatever they throw becomes that answer with the
// failure's own message.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "common/json_text.h"

namespace avans::shell {

Json failure_envelope(std::string_view error);

// {"success": true}: the answer of an operation that has nothing more to say.
inline Json succeeded() { return Json{{"success", true}}; }

// Runs `work`, which returns the answer of its success; any failure becomes the failure
// envelope with the failure's own message.
template <typename Work>
Json enveloped(Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

}  // namespace avans::shell
