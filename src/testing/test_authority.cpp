#include "testing/test_authority.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "testing/host_program.h"

namespace avans::testing {

namespace {

void openssl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  if (run_host_program(args, HostStderr::kDiscarded).status != 0) {
    throw std::runtime_error("openssl failed: " + args[1]);
  }
}

}  // namespace

TestAuthority::TestAuthority() {
  const auto file = [this](const char* name) { return path_to_utf8(dir_ / name); };
  // RSA, not ECDSA: wine's certificate chain check called an ECDSA signature invalid now and then
  // (CertGetCertificateChain, CERT_TRUST_IS_NOT_SIGNATURE_VALID), about once in a hundred fresh
  // authorities, which looks like a signature whose number is shorter than the curve's size; an
  // RSA signature always has the key's length.
  const std::vector<std::string> key = {"-newkey", "rsa:2048", "-nodes"};
  std::vector<std::string> root = {"req", "-x509"};
  root.insert(root.end(), key.begin(), key.end());
  root.insert(root.end(), {"-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "2", "-subj",
                           "/CN=avans-test-root", "-addext", "basicConstraints=critical,CA:TRUE",
                           "-addext", "keyUsage=critical,keyCertSign"});
  openssl(root);
  std::vector<std::string> request = {"req"};
  request.insert(request.end(), key.begin(), key.end());
  request.insert(request.end(), {"-keyout", file("server.key"), "-out", file("server.csr"), "-subj",
                                 "/CN=127.0.0.1"});
  openssl(request);
  write_file(dir_ / "ext.cnf",
             "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
  openssl({"x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey",
           file("ca.key"), "-CAcreateserial", "-out", file("server.pem"), "-days", "2", "-extfile",
           file("ext.cnf")});
}

}  // namespace avans::testing
