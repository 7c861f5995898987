// The Windows side of the user's key: the file "key" of the private configuration folder holds
// the key sealed by the system for this user (DPAPI, with no prompt), so neither another user
// nor a copy of the file on another machine or account opens it. The system hands the unsealed
// bytes back in a buffer of its own, which is wiped as soon as they are in the caller's.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <dpapi.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/key_protection.h"
#include "platform/replace_file.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

// Sealed bytes of `key`; throws naming the system's reason when it refuses.
std::string sealed(std::span<const unsigned char> key) {
  DATA_BLOB in{static_cast<DWORD>(key.size()), const_cast<BYTE*>(key.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"avans", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out)) {
    throw std::runtime_error("Не удалось защитить ключ: " +
                             windows::system_message(GetLastError()));
  }
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

class SealedKeyFile : public KeyProtection {
 public:
  bool read(std::span<unsigned char> key) const override {
    std::ifstream in(key_file_path(), std::ios::binary);
    if (!in) return false;
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    DATA_BLOB blob{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&blob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
      return false;
    }
    const bool exact = out.cbData == key.size();
    if (exact) std::copy(out.pbData, out.pbData + out.cbData, key.begin());
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return exact;
  }

  bool keep_once(std::span<const unsigned char> key) override {
    make_private_folder(key_file_path().parent_path());
    return create_file_once(key_file_path(), sealed(key), 0600);
  }

  void replace(std::span<const unsigned char> key) override {
    replace_file(key_file_path(), sealed(key), 0600);
  }
};

}  // namespace

KeyProtection& user_key_protection() {
  static SealedKeyFile file;
  return file;
}

std::filesystem::path key_file_path() { return user_config_folder() / "key"; }

}  // namespace avans::platform
