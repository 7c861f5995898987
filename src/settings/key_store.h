// The API key at rest. A secret is sealed with libsodium's secretbox (XSalsa20-Poly1305) under
// a random 32-byte key of the user's own, kept by the system's key protection
// (platform/key_protection.h: on Linux the file "key", mode 0600, of the private configuration
// folder), outside the program folder. A sealed value reads "enc:v1:<base64 of
// nonce and box>", so a load tells it from a plain key left by an older file.
// Thread-safe: concurrent first seals agree on one key file.
#pragma once

#include <filesystem>
#include <string>

namespace avans::settings {

// The file that holds the user's key.
std::filesystem::path key_file_path();

// True when `stored` carries the sealed mark.
bool is_sealed(const std::string& stored);

// Seals `secret`, creating the key file when there is none yet. Throws std::runtime_error when
// the key file cannot be read or created.
std::string seal_secret(const std::string& secret);

// The secret inside a sealed value. Anything that cannot be opened (no key file, another
// user's key, a damaged value) yields empty text, never the sealed text. Never throws.
std::string open_secret(const std::string& stored);

}  // namespace avans::settings
