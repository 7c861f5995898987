// Random tokens and name parts: lowercase hex of bytes from libsodium's generator, which no
// other process can predict (the web shell's token relies on that).
#pragma once

#include <cstddef>
#include <string>

namespace avans {

// 2 * `bytes` lowercase hex digits. Throws std::runtime_error when the generator cannot start.
std::string random_hex(std::size_t bytes);

}  // namespace avans
