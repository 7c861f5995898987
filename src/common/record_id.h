// Record identifiers: the primary key of reports, receipts and employees and the name stem of
// scratch files. A random version-4 UUID written as 32 lower-case hex digits, no hyphens.
// Thread-safe: the random source is libsodium's, initialised once.
#pragma once

#include <string>

namespace avans {

std::string new_record_id();

// A fresh UUID in its usual hyphenated form (8-4-4-4-12), for protocols that ask for one.
std::string new_uuid_hyphenated();

}  // namespace avans
