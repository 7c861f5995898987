#include "platform/system_certificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

// What the system trusts comes as PEM certificates, whole: a bundle cut short would leave an
// authority out, and one of another shape would be refused by the TLS library as a whole.
TEST(SystemCertificates, ArePemCertificatesWhole) {
  const avans::testing::ScratchFolder root("certificates");
  const std::filesystem::path file = root / "ca.pem";
  avans::testing::write_file(file,
                             "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  const std::u8string name = file.u8string();
  const std::string bundle =
      system_root_certificates(std::string(name.begin(), name.end()).c_str());
  ASSERT_FALSE(bundle.empty());
  EXPECT_EQ(bundle.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
  EXPECT_EQ(bundle.substr(bundle.size() - 26), "-----END CERTIFICATE-----\n");
  std::size_t begins = 0, ends = 0;
  for (std::size_t at = 0;
       (at = bundle.find("-----BEGIN CERTIFICATE-----", at)) != std::string::npos; ++at)
    ++begins;
  for (std::size_t at = 0; (at = bundle.find("-----END CERTIFICATE-----", at)) != std::string::npos;
       ++at)
    ++ends;
  EXPECT_EQ(begins, ends);
  EXPECT_EQ(bundle.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace avans::platform
