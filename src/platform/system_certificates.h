// The system's trusted authorities, for a TLS client that must be handed them whole: curl takes
// an extra authority only as a bundle that replaces the system's own, so a bundle that adds one
// must hold the system's too. On Linux they are the CA file the TLS library reports; on Windows
// (where curl verifies with Schannel against the system's stores and reports no file) the
// certificates of the system's ROOT and CA stores.
#pragma once

#include <string>

namespace avans::platform {

// The system's authorities as PEM text; empty when there are none to read. `library_ca_file` is
// the CA file the TLS library reports (curl's CURLINFO_CAINFO), or null when it reports none.
std::string system_root_certificates(const char* library_ca_file);

}  // namespace avans::platform
