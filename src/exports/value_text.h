// The text that a value from the records becomes inside a template cell: text as it is, null as
// empty text, whole numbers in plain decimal, doubles as Python's repr() writes them (5000.0,
// 114.99999999999999, 1e+16), booleans as True and False.
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans::exports {

std::string value_text(const Json& value);

}  // namespace avans::exports
