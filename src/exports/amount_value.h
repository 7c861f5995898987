// Amounts of money as the exports read them from receipt records: a JSON number as it is, or
// text that holds a decimal number written with a point ("150.75"). Anything else (null, a
// boolean, "150,75", "abc", a list) is refused, so that a bad record stops an export before
// anything is saved instead of turning into a wrong sum.
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans::exports {

// The amount as a double; throws std::runtime_error naming the value when it is no amount.
// `what` says which amount it is ("сумма чека 2") and opens the message.
double amount_value(const Json& value, const std::string& what);

}  // namespace avans::exports
