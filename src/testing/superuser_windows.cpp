#include "testing/superuser.h"

namespace avans::testing {

// An administrator too is refused a write into a file marked read-only.
bool runs_as_superuser() { return false; }

}  // namespace avans::testing
