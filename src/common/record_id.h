// Record identifiers: the primary key of reports, receipts and employees and the name stem of
// scratch files. A random version-4 UUID written as 32 lower-case hex digits, no hyphens.
// Thread-safe: the random source is libsodium's, initialised once.
#pragma once

#include <string>
#include <string_view>

namespace avans {

std::string new_record_id();

// A fresh UUID in its usual hyphenated form (8-4-4-4-12), for protocols that ask for one.
std::string new_uuid_hyphenated();

// True for text of the record identifier's shape: exactly 32 lower-case hex digits. An
// identifier that arrives from the page is checked so before it names a file.
bool is_record_id(std::string_view text);

}  // namespace avans
