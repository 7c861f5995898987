// THE table of operations exposed to the web front-end, in the order in which they are
// registered. Each entry names the operation, how many arguments it takes, the defaults of its
// trailing arguments and the adapter that calls the C++ function. A name that is not in this
// table cannot be called. How a call with too few or too many arguments is refused is told in
// shell/operation.h.
#pragma once

#include <vector>

#include "shell/operation.h"

namespace avans::shell {

const std::vector<Operation>& exposed_operations();

}  // namespace avans::shell
