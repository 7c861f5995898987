// Form encoding of query parameters (application/x-www-form-urlencoded).
//
// Owns the one encoding the screening query uses: every byte of the UTF-8 text other than
// ASCII letters, digits and "-._~" is percent-encoded with upper-case hex digits, and a space
// becomes "+". libcurl's own escaper writes a space as "%20", hence this small encoder.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace avans::probe {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Encodes one name or value.
std::string form_encode(std::string_view text);

// Joins the fields as name=value pairs with "&", in the order given.
std::string form_encode(const FormFields& fields);

}  // namespace avans::probe
