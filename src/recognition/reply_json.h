// Finding the JSON in a model's reply. Models wrap their answer in a ```json fence, or write a
// sentence around a bare object, or ignore the request for JSON altogether.
#pragma once

#include "common/json_text.h"

namespace avans::recognition {

// The first JSON value in a model's reply (a ```json fenced block first, then the widest
// {...} stretch), or null. Throws when `text` is a non-empty value other than text.
Json json_in_reply(const Json& text);

}  // namespace avans::recognition
