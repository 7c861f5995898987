/*
 * Compares the effective user id, which permission checks go by, with root's 0.
 */
#include <unistd.h>

#include "testing/superuser.h"

namespace avans::testing {

bool runs_as_superuser() { return geteuid() == 0; }

}  // namespace avans::testing
