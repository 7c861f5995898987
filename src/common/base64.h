// Standard Base64 (RFC 4648 alphabet, with padding) encoding of bytes. Decoding rules differ by
// caller (the receipt intake has its own lenient rule), so only the encoder lives here.
#pragma once

#include <string>
#include <string_view>

namespace avans {

std::string base64_encode(std::string_view bytes);

}  // namespace avans
