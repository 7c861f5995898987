// Standard Base64 (RFC 4648 alphabet, with padding) encoding of bytes. Decoding rules differ by
// caller (the receipt intake has its own lenient rule), so only the encoder lives here.
//
// The encoder is a hand-written twin of the standard encoding with padding (libsodium's
// sodium_bin2base64, original variant), and must equal it byte for byte; the fuzz target
// base64_fuzz holds it to libsodium's.
#pragma once

#include <string>
#include <string_view>

namespace avans {

std::string base64_encode(std::string_view bytes);
// Appends the encoding of `bytes` to `out`; a text encoded in pieces is the whole's encoding
// when every piece but the last is a multiple of three bytes long.
void base64_append(std::string& out, std::string_view bytes);

}  // namespace avans
