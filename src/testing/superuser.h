// Test support: whether the tests run as the superuser, who passes every permission check on
// ordinary files (root on Linux); Windows has no such user for a file's read-only mark.
#pragma once

namespace avans::testing {

bool runs_as_superuser();

}  // namespace avans::testing
