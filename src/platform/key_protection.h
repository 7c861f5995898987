// The key-protection seam: where the user's own key, the one that seals secrets at rest (see
// settings/key_store.h), is kept, and what keeps other users from it. On Linux it is the file
// "key" of the private configuration folder, mode 0600 in a folder of mode 0700, outside the
// program folder, so a copied program folder carries no usable key. On Windows the file holds
// the key sealed for the user by the system (DPAPI), so a copied file opens for nobody else
// either. The key's bytes pass
// through the caller's buffers only, so the caller decides how they are wiped.
// Thread-safe: of two first keeps at the same moment exactly one succeeds.
#pragma once

#include <filesystem>
#include <span>

namespace avans::platform {

class KeyProtection {
 public:
  virtual ~KeyProtection() = default;
  // Fills `key` with the kept key; false when none is kept, or the kept one is not exactly
  // `key.size()` bytes or cannot be read. Throws std::runtime_error when there is no place to
  // keep a key at all (no home folder).
  virtual bool read(std::span<unsigned char> key) const = 0;
  // Keeps `key` only when no key is kept yet; false when one is. Throws std::runtime_error
  // naming the reason when it cannot be kept.
  virtual bool keep_once(std::span<const unsigned char> key) = 0;
  // Keeps `key` in place of the kept one (a damaged key opens nothing). Throws as keep_once.
  virtual void replace(std::span<const unsigned char> key) = 0;
};

// The user's key protection on this system.
KeyProtection& user_key_protection();

// The file that holds the user's key. Throws std::runtime_error without a home folder.
std::filesystem::path key_file_path();

}  // namespace avans::platform
