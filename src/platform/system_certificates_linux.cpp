/*
 * Returns the named CA file's bytes unchanged; a null name or a file that does not open gives
 * empty text.
 */
#include <fstream>
#include <sstream>

#include "platform/system_certificates.h"

namespace avans::platform {

std::string system_root_certificates(const char* library_ca_file) {
  if (library_ca_file == nullptr) return {};
  std::ifstream in(library_ca_file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace avans::platform
