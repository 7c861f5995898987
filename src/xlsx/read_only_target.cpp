/*
 * Asks the system through access() whether a path exists yet cannot be written; a missing file
 * gives false.
 */
#include "xlsx/read_only_target.h"

#include <unistd.h>

namespace avans {

bool is_read_only_target(const std::filesystem::path& target) {
  return ::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0;
}

}  // namespace avans
