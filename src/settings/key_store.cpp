#include "settings/key_store.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/key_protection.h"

namespace avans::settings {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMark = "enc:v1:";
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

// Wipes the key from memory when it goes out of scope.
struct Key {
  std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
  Key() = default;
  Key(const Key& other) : bytes(other.bytes) {}
  Key& operator=(const Key&) = delete;
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

void init_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("Не удалось запустить библиотеку шифрования");
}

// The key, or nothing when none is kept or it is not exactly one key long.
std::optional<Key> read_key() {
  Key key;
  if (!platform::user_key_protection().read(key.bytes)) return std::nullopt;
  return key;
}

// The existing key, or a new one. Of two first seals at the same moment one keeps its key and
// the other takes it up. A damaged key can open nothing, so it is replaced.
Key obtain_key() {
  if (auto key = read_key()) return *key;
  Key key;
  randombytes_buf(key.bytes.data(), key.bytes.size());
  if (platform::user_key_protection().keep_once(key.bytes)) return key;
  if (auto existing = read_key()) return *existing;
  platform::user_key_protection().replace(key.bytes);
  return key;
}

std::string to_base64(const std::vector<unsigned char>& bin) {
  std::string out(sodium_base64_encoded_len(bin.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bin.data(), bin.size(), kVariant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  std::vector<unsigned char> bin(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bin.data(), bin.size(), text.data(), text.size(), nullptr, &length, &end,
                        kVariant) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bin.resize(length);
  return bin;
}

}  // namespace

fs::path key_file_path() { return platform::key_file_path(); }

bool is_sealed(const std::string& stored) { return stored.starts_with(kMark); }

std::string seal_secret(const std::string& secret) {
  init_sodium();
  const Key key = obtain_key();
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                    secret.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                        key.bytes.data());
  return std::string(kMark) + to_base64(sealed);
}

std::string open_secret(const std::string& stored) {
  if (!is_sealed(stored) || sodium_init() < 0) return "";
  const auto sealed = from_base64(std::string_view(stored).substr(kMark.size()));
  // Without a home folder to hold a key file the value cannot be opened.
  const std::optional<Key> key = [] {
    try {
      return read_key();
    } catch (const std::exception&) {
      return std::optional<Key>();
    }
  }();
  constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (!sealed || !key || sealed->size() < overhead) return "";
  std::string secret(sealed->size() - overhead, '\0');
  const unsigned char* nonce = sealed->data();
  if (crypto_secretbox_open_easy(
          reinterpret_cast<unsigned char*>(secret.data()), nonce + crypto_secretbox_NONCEBYTES,
          sealed->size() - crypto_secretbox_NONCEBYTES, nonce, key->bytes.data()) != 0)
    return "";
  return secret;
}

}  // namespace avans::settings
