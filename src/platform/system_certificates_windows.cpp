// The Windows side of the system's authorities: every certificate of the user's view of the
// ROOT store (the trusted roots) and the CA store (the intermediate authorities the system
// knows), each as PEM. The library's CA file does not count: Schannel has none.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <wincrypt.h>

#include "platform/system_certificates.h"

namespace avans::platform {
namespace {

void append_pem(std::string& out, const CERT_CONTEXT& certificate) {
  const DWORD flags = CRYPT_STRING_BASE64HEADER | CRYPT_STRING_NOCR;
  DWORD size = 0;
  if (!CryptBinaryToStringA(certificate.pbCertEncoded, certificate.cbCertEncoded, flags, nullptr,
                            &size)) {
    return;
  }
  std::string pem(size, '\0');
  if (!CryptBinaryToStringA(certificate.pbCertEncoded, certificate.cbCertEncoded, flags, pem.data(),
                            &size)) {
    return;
  }
  pem.resize(size);  // without the terminating zero
  out += pem;
}

}  // namespace

std::string system_root_certificates(const char*) {
  std::string bundle;
  for (const wchar_t* name : {L"ROOT", L"CA"}) {
    const HCERTSTORE store = CertOpenSystemStoreW(0, name);
    if (store == nullptr) continue;
    for (PCCERT_CONTEXT certificate = nullptr;
         (certificate = CertEnumCertificatesInStore(store, certificate)) != nullptr;) {
      append_pem(bundle, *certificate);
    }
    CertCloseStore(store, 0);
  }
  return bundle;
}

}  // namespace avans::platform
