#include "testing/test_authority.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/utf8_path.h"

namespace avans::testing {

namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("openssl failed: " + command);
  }
}

}  // namespace

TestAuthority::TestAuthority() {
  const std::string d = path_to_utf8(dir_.path());
  run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
      " -keyout " +
      d + "/ca.key -out " + d +
      "/ca.pem -days 2 -subj /CN=avans-test-root"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
  run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + d +
      "/server.key -out " + d + "/server.csr -subj /CN=127.0.0.1");
  run("printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > " + d +
      "/ext.cnf");
  run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
      "/ca.key -CAcreateserial -out " + d + "/server.pem -days 2 -extfile " + d + "/ext.cnf");
}

}  // namespace avans::testing
