// Test support: a throwaway certificate authority made with the host's openssl tool, and a server
// certificate it signed for 127.0.0.1, for the test servers that speak TLS. Made fresh in a
// scratch folder and removed with it.
#pragma once

#include <filesystem>

#include "testing/scratch_folder.h"

namespace avans::testing {

class TestAuthority {
 public:
  // Throws when the openssl tool fails.
  TestAuthority();

  std::filesystem::path ca_bundle() const { return dir_ / "ca.pem"; }
  std::filesystem::path server_cert() const { return dir_ / "server.pem"; }
  std::filesystem::path server_key() const { return dir_ / "server.key"; }

 private:
  ScratchFolder dir_{"ca"};
};

}  // namespace avans::testing
